#pragma once

#include <chrono>
#include <system_error>
#include <variant>

#include "runner/cli/run_plan.hpp"
#include "runner/cli/runner_options.hpp"
#include "runner/core/reporter.hpp"
#include "runner/core/runner_stop.hpp"
#include "runner/exec/test_catalogue.hpp"

namespace runner {

// How a run ended when nothing stopped it early.
struct RunEnd {
  // run_finished's answer: no test failed.
  bool succeeded = false;
  // Fail fast stopped the run; abandoned tests may still be running.
  bool stopped_by_fail_fast = false;
};

// A run as the runner's entry starts it, with the plan settled and the report made: creates the
// result log, selects, announces, shuffles, runs the tests on up to `plan.workers` workers and
// finishes the report. Returns the first I/O error (result log or report), which stops the run
// at once, or the stop of a worker thread the OS refused. `long_running_after` is 60 seconds in
// the product.
std::variant<RunEnd, std::error_code, RunnerStop> run_tests(
    TestCatalogue catalogue, const RunnerOptions& options, const RunPlan& plan, Reporter& reporter,
    std::chrono::nanoseconds long_running_after = std::chrono::seconds(60));

}  // namespace runner
