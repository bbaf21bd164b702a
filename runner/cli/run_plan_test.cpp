/*
 * Checks how a run plan is settled from the command line options and the outside inputs:
 * environment, clock, processor count and console. Every input is faked by one helper, so no test
 * depends on the machine it runs on. A test calls plan_run and looks at which alternative of the
 * variant comes back, a plan or a stop, before reading its fields. The table tests hold one row
 * per case and build fresh options and inputs for each.
 */
#include "runner/cli/run_plan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace runner {
namespace {

using Env = std::map<std::string, std::string, std::less<>>;

// Defaults a test may override on the returned value: six processors and an interactive console.
// The clock stands still at `since_epoch`, which may be negative for a time before 1970.
PlanInputs inputs_over(const Env& env, std::chrono::nanoseconds since_epoch = {}) {
  PlanInputs inputs;
  // The map is captured by value because callers pass temporaries, which are gone before the
  // reader is called.
  inputs.env = [env](std::string_view name) -> std::optional<std::string> {
    const auto found = env.find(name);
    if (found == env.end()) {
      return std::nullopt;
    }
    return found->second;
  };
  inputs.clock = [since_epoch] {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
  };
  inputs.processors = 6;
  inputs.stdout_is_console = true;
  return inputs;
}

// No worker count is given, so the six processors decide it, and the shuffle seed is the clock's
// 99 nanoseconds.
TEST(PlanRun, SettlesEveryRunSetting) {
  RunnerOptions options;
  options.shuffle = true;
  options.timing = TimingSettings{};
  const auto planned =
      plan_run(options, inputs_over({{"TEST_MIN_STACK", "65536"}}, std::chrono::nanoseconds(99)));
  ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
  const RunPlan& plan = std::get<RunPlan>(planned);
  EXPECT_EQ(plan.workers, 6u);
  EXPECT_EQ(plan.stack_size, 65536u);
  EXPECT_EQ(plan.shuffle_seed, 99u);
  EXPECT_TRUE(plan.colour);
  EXPECT_TRUE(plan.capture);
  EXPECT_EQ(plan.timing, options.timing);
}

TEST(PlanRun, ColourFollowsTheModeTheConsoleAndCapture) {
  struct Row {
    const char* name;
    ColorMode mode;
    bool console;
    bool no_capture;
    bool colour;
  };
  const Row rows[] = {
      {"auto on a console", ColorMode::Auto, true, false, true},
      {"auto into a pipe", ColorMode::Auto, false, false, false},
      {"auto without capture", ColorMode::Auto, true, true, false},
      {"always into a pipe", ColorMode::Always, false, true, true},
      {"never on a console", ColorMode::Never, true, false, false},
  };
  for (const Row& row : rows) {
    // Names the row in a failure message; a failed ASSERT leaves the whole test, so later rows are
    // then not tried.
    SCOPED_TRACE(row.name);
    RunnerOptions options;
    options.color = row.mode;
    options.no_capture = row.no_capture;
    PlanInputs inputs = inputs_over({});
    inputs.stdout_is_console = row.console;
    const auto planned = plan_run(options, inputs);
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).colour, row.colour);
    EXPECT_EQ(std::get<RunPlan>(planned).capture, !row.no_capture);
  }
}

// The first call has both a bad TEST_THREADS and a clock before 1970, and the stop must name the
// variable. Without the variable, the same clock gives the stop.
TEST(PlanRun, StopsOnTheWorkerLimitBeforeTheClock) {
  RunnerOptions options;
  options.shuffle = true;
  const auto before_1970 = -std::chrono::nanoseconds(1);
  EXPECT_EQ(
      std::get<RunnerStop>(plan_run(options, inputs_over({{"TEST_THREADS", "0"}}, before_1970))),
      RunnerStop{"TEST_THREADS is `0`, should be a positive integer."});
  const auto clock_stop = plan_run(options, inputs_over({}, before_1970));
  ASSERT_TRUE(std::holds_alternative<RunnerStop>(clock_stop));
  // rfind from position 0 is a prefix check: the rest of the message is left open.
  EXPECT_EQ(std::get<RunnerStop>(clock_stop).message.rfind("Failed to get system time", 0), 0u);
}

// A value that does not read as whole seconds still gives a plan, just without a timeout; it never
// stops the runner.
TEST(PlanRun, TakesTheOutsideRunTimeoutOnlyWhenItReads) {
  struct Row {
    const char* name;
    std::optional<std::string> value;
    std::optional<std::uint64_t> seconds;
  };
  const Row rows[] = {
      {"unset", std::nullopt, std::nullopt},
      {"seconds", "300", 300},
      {"plus sign", "+60", 60},
      {"zero means none", "0", std::nullopt},
      {"empty", "", std::nullopt},
      {"fraction", "1.5", std::nullopt},
      {"unit", "60s", std::nullopt},
      {"negative", "-5", std::nullopt},
      {"beyond the limit", "99999999999", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Env env;
    // The unset row leaves the variable out of the map, so the reader returns nullopt.
    if (row.value) {
      env.emplace("TEST_TIMEOUT", *row.value);
    }
    const auto planned = plan_run(RunnerOptions{}, inputs_over(env));
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).run_timeout_seconds, row.seconds);
  }
}

TEST(BacktracesWanted, AnyValueButZero) {
  EXPECT_FALSE(backtraces_wanted(inputs_over({}).env));
  EXPECT_FALSE(backtraces_wanted(inputs_over({{"TEST_BACKTRACE", "0"}}).env));
  EXPECT_TRUE(backtraces_wanted(inputs_over({{"TEST_BACKTRACE", "1"}}).env));
  EXPECT_TRUE(backtraces_wanted(inputs_over({{"TEST_BACKTRACE", "full"}}).env));
}

}  // namespace
}  // namespace runner
