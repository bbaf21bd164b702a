#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/signals.hpp"
#include "runner/core/finished_test.hpp"
#include "runner/core/reporter.hpp"
#include "runner/core/run_summary.hpp"
#include "runner/core/runner_stop.hpp"
#include "runner/core/timing_settings.hpp"
#include "runner/exec/hang_notice.hpp"
#include "runner/exec/selected_tests.hpp"

namespace runner {

class ResultLog;
class RunInterrupt;

// How one test runs on its thread.
struct ExecSettings {
  bool capture = true;
  // When false (--bench without --test) every test is reported ignored without running.
  bool tests_enabled = true;
  std::optional<TimingSettings> timing;
};

// Runs `test` on the calling thread as a worker does: captures its output (when on), times it
// (with time options), catches an abort, writes its report unless abort_test already did before
// unwinding, and classifies the outcome. While it runs, a crash of the process names the test.
// Throws only what fails outside the test (no memory left to copy its output).
FinishedTest run_test_body(const SelectedTest& test, const ExecSettings& settings);

// A worker's stack when TEST_MIN_STACK does not say otherwise.
inline constexpr std::size_t default_stack_size = std::size_t{2} * 1024 * 1024;

struct SchedulerSettings {
  std::size_t worker_limit = 1;
  bool fail_fast = false;
  // A failed test runs again, on a fresh worker, up to this many more times; its result (with
  // the failed attempts) is handled once, when it passes or has no attempt left.
  std::size_t retries = 0;
  // The summary keeps each passed test's output (`RunSummary::successes`) for a report that
  // shows it at the end (--show-output); without, a passed test's output goes once reported.
  bool keep_passed_output = true;
  // The product waits 60 seconds before the long-running notice; tests pass a short interval.
  std::chrono::nanoseconds long_running_after = std::chrono::seconds(60);
  std::size_t stack_size = default_stack_size;
  ExecSettings exec;
  // What a worker runs; tests put in one that fails outside the test.
  std::function<FinishedTest(const SelectedTest&, const ExecSettings&)> run_body = run_test_body;
  // Lets another thread stop the run (a stop signal); null when nothing can. Not owned.
  RunInterrupt* interrupt = nullptr;
  // Given once, at its time, when tests still run or not (one at a time too).
  std::optional<HangNotice> hang_notice;
};

// A run that a stop request ended: the request and the tests still running, in start order.
struct Interrupted {
  platform::StopSignal signal;
  std::vector<TestDescriptor> running;
};

struct ScheduleResult {
  // The I/O error of a report call or of the result log; the run stopped at once.
  std::error_code error;
  // A worker thread the OS refused for a reason other than would-block; the run stopped at
  // once, and the runner's entry stops the runner with it.
  std::optional<RunnerStop> stop;
  // Fail fast stopped the run; tests still running were abandoned and are still running.
  bool stopped_by_fail_fast = false;
  // A stop request ended the run before its last result; the tests it names were abandoned.
  std::optional<Interrupted> interrupted;
};

// Starts the tests in order, at most `worker_limit` at a time, each on a thread of its own named
// after it, and handles every result on the calling thread: join, result log, test_finished,
// summary. Calls test_started, test_long_running and test_finished; run_started and
// run_finished are the caller's. A worker whose run fails outside its test still hands in a
// result, which the late-abort rule turns into a failure, and the run goes on. A stop request
// (settings.interrupt) is taken between report calls, so every report line written so far is
// whole; the run then returns at once.
ScheduleResult run_scheduled(std::span<const SelectedTest> tests, const SchedulerSettings& settings,
                             Reporter& reporter, RunSummary& summary, ResultLog* log);

}  // namespace runner
