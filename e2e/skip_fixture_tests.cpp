// A test program whose tests skip at run time (runner::skip), run end to end by CTest with
// retries and repeats. A test counts its runs in a file named after it, in the directory that
// FLAKY_STATE_DIR names (the case makes it fresh), so the count survives the attempts.
#include <fstream>
#include <optional>
#include <string>

#include "platform/env.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"

namespace {

// This run's number for the test `name`, from 1, counted in its state file.
int next_run(const std::string& name) {
  const std::optional<std::string> dir = platform::get_env("FLAKY_STATE_DIR");
  if (!dir) {
    runner::abort_test("FLAKY_STATE_DIR is not set");
  }
  const std::string path = *dir + "/" + name;
  int runs = 0;
  std::ifstream(path) >> runs;
  std::ofstream(path) << ++runs;
  return runs;
}

}  // namespace

// Finds at run time that it cannot run: ignored with its reason, in every round.
RUNNER_TEST(skips_with_a_reason) { runner::skip("needs a newer tool"); }

// Fails its first run and skips on every later one: a retry that skips is ignored, not failed.
RUNNER_TEST(skips_after_failing) {
  if (next_run("skips_after_failing") > 1) {
    runner::skip("the tool is gone");
  }
  runner::abort_test("failed on run 1");
}

// A test that must abort and skips instead is ignored too.
RUNNER_TEST(skips_instead_of_aborting, runner::should_abort) { runner::skip(""); }

RUNNER_TEST(ignored_by_its_marker, runner::ignore("marked")) {}
