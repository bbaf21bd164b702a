#pragma once

#include <chrono>
#include <cstddef>
#include <system_error>
#include <variant>

#include "runner/cli/runner_options.hpp"
#include "runner/exec/test_descriptor.hpp"
#include "runner/report/reporter.hpp"

namespace runner {

// How a run ended when no I/O error stopped it.
struct RunEnd {
  // run_finished's answer: no test failed.
  bool succeeded = false;
  // Fail fast stopped the run; abandoned tests may still be running.
  bool stopped_by_fail_fast = false;
};

// A run as the runner's entry starts it, with the report already made: creates the result log,
// selects, announces, shuffles, runs the tests on up to `worker_limit` workers and finishes the
// report. Returns the first I/O error (result log or report), which stops the run at once. A
// stop condition (a clock before 1970 while a seed must be drawn, a thread the OS refuses)
// stops the runner. `long_running_after` is 60 seconds in the product.
std::variant<RunEnd, std::error_code> run_tests(
    TestCatalogue catalogue, const RunnerOptions& options, Reporter& reporter,
    std::size_t worker_limit,
    std::chrono::nanoseconds long_running_after = std::chrono::seconds(60));

}  // namespace runner
