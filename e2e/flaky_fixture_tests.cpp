// A test program whose tests fail a set number of times, run end to end by CTest with retries
// and repeats. Each test counts its runs in a file named after it, in the directory that
// FLAKY_STATE_DIR names (the case makes it fresh), so the count survives the attempts and the
// rounds of one run.
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.hpp"
#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "runner/exec/test_registry.hpp"

namespace {

// This run's number for the test `name`, from 1, counted in its state file.
int next_run(std::string_view name) {
  const std::optional<std::string> dir = platform::get_env("FLAKY_STATE_DIR");
  if (!dir) {
    runner::abort_test("FLAKY_STATE_DIR is not set");
  }
  const std::string path = *dir + "/" + std::string(name);
  int runs = 0;
  std::ifstream(path) >> runs;
  std::ofstream(path) << ++runs;
  return runs;
}

// Prints which run this is and fails when `fails` says so.
void run_counted(std::string_view name, bool (*fails)(int run)) {
  const int run = next_run(name);
  std::cout << "run " << run << "\n";
  if (fails(run)) {
    runner::abort_test("failed on run " + std::to_string(run));
  }
}

}  // namespace

RUNNER_TEST(fails_once) {
  run_counted("fails_once", [](int run) { return run == 1; });
}

RUNNER_TEST(fails_twice) {
  run_counted("fails_twice", [](int run) { return run <= 2; });
}

RUNNER_TEST(always_fails) {
  run_counted("always_fails", [](int) { return true; });
}

RUNNER_TEST(passes) {}

// Passes its first two runs: a repeat until a failure stops in the third round.
RUNNER_TEST(fails_on_third_run) {
  run_counted("fails_on_third_run", [](int run) { return run == 3; });
}
