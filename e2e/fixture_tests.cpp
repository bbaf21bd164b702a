// A small test program on the runner library, run end to end by CTest: tests that pass, print,
// fail, are ignored, sleep, or never end on their own.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "runner/exec/test_registry.hpp"

RUNNER_TEST(passes_quietly) {}

RUNNER_TEST(prints_and_passes) { std::cout << "hello from a test\n"; }

RUNNER_TEST(fails_with_message) {
  std::cout << "about to fail\n";
  runner::abort_test("the check failed");
}

RUNNER_TEST(ignored_with_reason, runner::ignore("not ready")) {}

RUNNER_TEST(sleeps_briefly) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Waits for ever: only a fail-fast stop that abandons it lets the process end.
RUNNER_TEST(waits_forever, runner::ignore) {
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  never.wait(lock, [] { return false; });
}

// Ends the whole process: what it printed still reaches standard output before the end.
RUNNER_TEST(terminates_process, runner::ignore) {
  std::cout << "last words\n";
  std::terminate();
}
