#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "runner/core/finished_test.hpp"
#include "runner/core/reporter.hpp"
#include "runner/core/run_settings.hpp"
#include "runner/core/run_summary.hpp"
#include "runner/core/runner_abort.hpp"
#include "runner/core/stopped_run.hpp"
#include "runner/core/timing_settings.hpp"
#include "runner/exec/hang_notice.hpp"
#include "runner/exec/selected_tests.hpp"

namespace runner {

class ResultLog;
class StopLatch;

// Runs `test` on the calling thread as a worker does: captures its output (when on), times it
// (with time options), catches an abort, writes its report unless abort_test already did before
// unwinding, and classifies the outcome. While it runs, a crash of the process names the test.
// Throws only what fails outside the test (no memory left to copy its output).
FinishedTest run_test_body(const SelectedTest& test, const RunSettings& settings);

struct SchedulerSettings {
  // The plan's settings: workers, stack size, capture, time limits, fail fast, retries, and
  // whether the summary keeps passed tests' output.
  RunSettings run;
  // The product waits 60 seconds before the long-running notice; tests pass a short interval.
  std::chrono::nanoseconds long_running_after = std::chrono::seconds(60);
  // What a worker runs; tests put in one that fails outside the test.
  std::function<FinishedTest(const SelectedTest&, const RunSettings&)> run_body = run_test_body;
  // Lets another thread stop the run (a stop request); null when nothing can. Not owned.
  StopLatch* stop_latch = nullptr;
  // Given once, at its time, when tests still run or not (one at a time too).
  std::optional<HangNotice> hang_notice;
};

struct ScheduleResult {
  // The I/O error of a report call or of the result log; the run stopped at once.
  std::error_code error;
  // A worker thread the OS refused for a reason other than would-block; the run stopped at
  // once, and the runner's entry aborts the runner with it.
  std::optional<RunnerAbort> abort;
  // Fail fast stopped the run; tests still running were abandoned and are still running.
  bool stopped_by_fail_fast = false;
  // A stop request ended the run before its last result; the tests it names were abandoned.
  std::optional<StoppedRun> stopped;

  // A run that went to its end is the default value; these name the early ends.
  static ScheduleResult failed_io(std::error_code error) { return {error, {}, false, {}}; }
  static ScheduleResult aborted(RunnerAbort abort) { return {{}, std::move(abort), false, {}}; }
  static ScheduleResult ended_by_fail_fast() { return {{}, {}, true, {}}; }
  static ScheduleResult stopped_by(StoppedRun stopped) {
    return {{}, {}, false, std::move(stopped)};
  }
};

// Starts the tests in order, at most `settings.run.workers` at a time, each on a thread of its own
// named after it, and handles every result on the calling thread: join, result log, test_finished,
// summary. Calls test_started, test_long_running and test_finished; run_started and
// run_finished are the caller's. A worker whose run fails outside its test still hands in a
// result, which the late-abort rule turns into a failure, and the run goes on. A stop request
// (settings.stop_latch) is taken between report calls, so every report line written so far is
// whole; the run then returns at once.
ScheduleResult run_scheduled(std::span<const SelectedTest> tests, const SchedulerSettings& settings,
                             Reporter& reporter, RunSummary& summary, ResultLog* log);

}  // namespace runner
