// A test program on the runner library whose tests crash the process or never end, run end to
// end by e2e/signal_cases.sh. Each is ignored, so only a run that names it starts it.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_markers.hpp"
#include "runner/exec/test_registry.hpp"

namespace {

// Volatile, so the compiler cannot prove the fault and drop it.
int* volatile nowhere = nullptr;

// Set once `hangs` runs, so a crash beside it comes while both are running.
std::atomic<bool> hang_started{false};

}  // namespace

RUNNER_TEST(segfaults, runner::ignore) {
  // Beside `hangs`, crash only once it runs (the crash line must name both); alone, soon.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!hang_started.load() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  *nowhere = 1;
}

RUNNER_TEST(aborts, runner::ignore) { std::abort(); }

RUNNER_TEST(hangs, runner::ignore) {
  hang_started = true;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

runner::TestCatalogue runner::program_catalogue() { return runner::registered_catalogue(); }
