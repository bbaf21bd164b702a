#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>

#include "runner/core/timing_settings.hpp"

namespace runner {

// How abort reports show the stack (TEST_BACKTRACE): not at all; from the aborting code's own
// frames down to the test's body; or every frame.
enum class BacktraceStyle { Off, Short, Full };

// A worker's stack when TEST_MIN_STACK does not say otherwise.
inline constexpr std::size_t default_stack_size = std::size_t{2} * 1024 * 1024;

// The files and the directory a build system running the program as its test reads besides the
// reports; each absent when its variable is unset or empty.
struct DriverFiles {
  // TEST_WARNINGS_OUTPUT_FILE: time-limit warnings and the hang notice, appended.
  std::optional<std::filesystem::path> warnings_file;
  // TEST_INFRASTRUCTURE_FAILURE_FILE: what failed around the tests rather than in them (a tool
  // that cannot be found, a scratch directory that cannot be made).
  std::optional<std::filesystem::path> infrastructure_failure_file;
  // TEST_UNDECLARED_OUTPUTS_DIR: where a failed test's scratch directory is kept.
  std::optional<std::filesystem::path> undeclared_outputs_dir;

  friend bool operator==(const DriverFiles&, const DriverFiles&) = default;
};

// What the tool-checking kit does differently in this run.
struct ToolCheckSettings {
  // TOOLCHECK_UPDATE_GOLDEN: golden checks write the text they are given instead of comparing.
  bool update_golden = false;
  // TOOLCHECK_KEEP_SCRATCH: a scratch directory whose test fails stays behind for inspection.
  bool keep_failed_scratch = false;
  // TOOLCHECK_TIME_LIMIT: the time limit of every tool run that sets none of its own; none when
  // unset.
  std::optional<std::chrono::milliseconds> time_limit;

  friend bool operator==(const ToolCheckSettings&, const ToolCheckSettings&) = default;
};

// How the kit's golden checks find and update their files, beyond ToolCheckSettings'
// update_golden; settled by the plan.
struct GoldenSettings {
  // TOOLCHECK_UPDATE_GOLDEN=review: an update writes <golden>.new beside each golden file that
  // differs, for a reviewer, and fails the check.
  bool review = false;
  // CI set: a continuous integration run, where no golden update takes effect.
  bool ci = false;
  // TOOLCHECK_SOURCE_DIR: the directory a test's relative source path (std::source_location)
  // starts from; golden files named relative to a test are found there.
  std::optional<std::filesystem::path> source_dir;

  friend bool operator==(const GoldenSettings&, const GoldenSettings&) = default;
};

// How the tests of a run go, settled once by the plan; the scheduler, its workers and the reports
// take it as it is.
struct RunSettings {
  // At most this many tests run at a time, each on a worker thread of this stack size.
  std::size_t workers = 1;
  std::size_t stack_size = default_stack_size;
  // A test's output is captured (not --nocapture).
  bool capture = true;
  // When false (--bench without --test) every test is reported ignored without running.
  bool tests_enabled = true;
  // The time options; absent without them.
  std::optional<TimingSettings> timing;
  // --fail-fast, or a build system's TESTBRIDGE_TEST_RUNNER_FAIL_FAST=1.
  bool fail_fast = false;
  // TEST_RETRIES: a failed test runs again, on a fresh worker, up to this many more times; its
  // result (with the failed attempts) is handled once, when it passes or has no attempt left.
  std::size_t retries = 0;
  // --show-output: the reports show each passed test's output, so the summary keeps it
  // (`RunSummary::successes`); without, a passed test's output goes once reported.
  bool show_output = false;
};

}  // namespace runner
