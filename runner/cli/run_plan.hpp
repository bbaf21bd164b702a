#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "platform/env.hpp"
#include "runner/cli/runner_options.hpp"
#include "runner/cli/shuffle.hpp"
#include "runner/core/runner_stop.hpp"
#include "runner/core/timing_settings.hpp"

namespace runner {

// What a plan reads of the world besides the options; the runner's entry passes the process's
// own, tests pass tables and fixed values.
struct PlanInputs {
  platform::EnvReader env;
  WallClock clock;
  std::size_t processors = 1;
  bool stdout_is_console = false;
};

// Every setting of a run, settled before the report exists; running carries it out and reads
// nothing else of the environment.
struct RunPlan {
  std::size_t workers = 1;
  std::size_t stack_size = 0;
  std::optional<std::uint64_t> shuffle_seed;
  bool colour = false;
  bool capture = true;
  std::optional<TimingSettings> timing;
  // TEST_TIMEOUT: the seconds an outside runner gives the whole run before it kills it, for the
  // hang notice. Absent when unset, 0 or malformed: the variable belongs to that runner, so a
  // value we cannot read costs only the notice, never the run.
  std::optional<std::uint64_t> run_timeout_seconds;
};

// Settles a run: the worker limit (--test-threads, TEST_THREADS, the processors), the worker
// stack size (TEST_MIN_STACK), the shuffle seed (options or the clock), colour (--color, or an
// interactive console while capture is on), capture, the time limits and the outside run
// timeout (TEST_TIMEOUT). A malformed
// TEST_THREADS, then a clock before 1970 when a seed must be drawn, stops the runner.
std::variant<RunPlan, RunnerStop> plan_run(const RunnerOptions& options, const PlanInputs& inputs);

// Whether abort reports carry a backtrace, from TEST_BACKTRACE: settled before the command line
// is read, since a stop while reading it already writes an abort report.
bool backtraces_wanted(const platform::EnvReader& env);

}  // namespace runner
