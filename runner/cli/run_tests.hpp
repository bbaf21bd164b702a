#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

#include "runner/cli/test_history.hpp"
#include "runner/core/reporter.hpp"
#include "runner/core/runner_abort.hpp"
#include "runner/exec/scheduler.hpp"
#include "runner/exec/stop_latch.hpp"
#include "runner/exec/test_catalogue.hpp"
#include "runner/plan/run_plan.hpp"

namespace runner {

// How a run ended when nothing stopped it early.
struct RunEnd {
  // run_finished's answer: no test failed.
  bool succeeded = false;
  // Fail fast stopped the run; abandoned tests may still be running.
  bool stopped_by_fail_fast = false;
  // A stop request ended the run (run_finished was not called); its tests were abandoned.
  std::optional<StoppedRun> stopped;
};

// A run as the runner's entry starts it, with the plan settled and the report made; it reads
// nothing but the plan for its settings. Creates the
// result log, selects, announces, shuffles, runs the tests on up to `plan.run.workers` workers
// (running a failed test again while `plan.run.retries` allow) and finishes the report; with
// `plan.repeat`, round after round, and the run succeeded when every round did. Returns the first
// I/O error (result log or report), which stops the run at once, or the stop of a worker thread the
// OS refused. `long_running_after` is 60 seconds in the product. A request through `stop_latch`
// ends the run between two report calls. With an outside run timeout in the plan, the hang notice
// goes to standard error before it.
//
// With `history` (last run's, TEST_HISTORY_FILE) and no shuffle, each round runs last run's
// failures first, then new tests, then the rest by descending time; with `plan.rerun_failed`
// only last run's failures run (the others count as filtered out), or, when there were none,
// every test after a note through `note`.
std::variant<RunEnd, std::error_code, RunnerAbort> run_tests(
    TestCatalogue catalogue, const RunPlan& plan, Reporter& reporter,
    std::chrono::nanoseconds long_running_after = std::chrono::seconds(60),
    StopLatch* stop_latch = nullptr, const TestHistory* history = nullptr,
    const std::function<void(std::string_view)>& note = {});

}  // namespace runner
