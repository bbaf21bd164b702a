/*
 * Tests how a run's settings are settled from parsed options and an environment. Most tests build
 * a table of environment values, wrap it with `inputs_over`, pass it to `plan_run` and check which
 * alternative of the returned variant comes back: a `RunPlan` to run with, a `PlanError` for
 * values that cannot be used, or a `RunnerAbort` for a bad worker limit or clock. The inputs are
 * injected, so clock, processor count, console state and variables are fixed by the test; one test
 * goes through the real process environment to check that a snapshot is what counts. Two smaller
 * groups test `with_protocol_filter` and `backtrace_style` directly.
 */
#include "runner/plan/run_plan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/env_table.hpp"
#include "testing/scoped_env.hpp"

namespace runner {
namespace {

using Env = test_support::EnvTable;

// Builds inputs that do not depend on the machine. `system_temp` is not set here, so a test that
// checks the scratch base must set it itself. With no second argument the clock stands at the
// epoch, which counts as a valid time: the seed code refuses only negative readings.
PlanInputs inputs_over(const Env& env, std::chrono::nanoseconds since_epoch = {}) {
  PlanInputs inputs;
  inputs.env = test_support::env_table(env);
  // The duration is captured by value because the clock is called after this function has
  // returned, when a reference to the parameter would dangle.
  inputs.clock = [since_epoch] {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
  };
  // Six differs from the worker limits that the tests set (2, 3 and 4), so a result of 6 shows
  // that the processor count was used and no limit was applied.
  inputs.processors = 6;
  // With the default `ColorMode::Auto` and capture on, this makes the plan coloured unless a test
  // changes one of the inputs to that choice.
  inputs.stdout_is_console = true;
  return inputs;
}

// Checks several settings together in one successful plan, where the later tests take them one at
// a time. Shuffle is on without an explicit seed, so `choose_shuffle_seed` has to read the clock,
// and the expected 99 is the time handed to `inputs_over`. The six workers come from the processor
// count, as TEST_THREADS is not set.
TEST(PlanRun, SettlesEveryRunSetting) {
  RunnerOptions options;
  options.shuffle = true;
  // An engaged optional is needed here: left empty, the comparison of the timing settings below
  // would hold even if the plan dropped them.
  options.timing = TimingSettings{};
  const auto planned =
      plan_run(options, inputs_over({{"TEST_MIN_STACK", "65536"}}, std::chrono::nanoseconds(99)));
  // The ASSERT form leaves the test at once on failure. `std::get` on the wrong alternative would
  // throw `std::bad_variant_access` and hide which check failed. The other tests guard their
  // `std::get` calls in the same way.
  ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
  const RunPlan& plan = std::get<RunPlan>(planned);
  EXPECT_EQ(plan.run.workers, 6u);
  EXPECT_EQ(plan.run.stack_size, 65536u);
  EXPECT_EQ(plan.shuffle_seed, 99u);
  EXPECT_TRUE(plan.colour);
  EXPECT_TRUE(plan.run.capture);
  EXPECT_EQ(plan.run.timing, options.timing);
}

// The settings running reads from the plan, each from its variable; a bad TEST_MIN_STACK falls
// back to the default rather than stopping the run.
TEST(PlanRun, SettlesTheRunSettingsFromTheEnvironment) {
  // `fail_if_no_tests` comes last and has a default, so rows that expect it off can leave it out
  // of their braces.
  struct Row {
    const char* name;
    Env env;
    std::size_t workers;
    std::size_t stack_size;
    std::filesystem::path scratch_base;
    bool fail_if_no_tests = false;
  };
  const std::filesystem::path system = "/sys/tmp";
  // Each row changes at most one variable and still states every expected setting, so a variable
  // that leaks into another setting fails too. A sign is accepted in a number ("+2" gives 2),
  // while "8m" is not read as 8 or as a size with a unit: the stack size stays at
  // `default_stack_size`. The TMPDIR row expects the injected `system` path, since the system's
  // temporary directory reaches the plan through `system_temp`.
  const std::vector<Row> rows = {
      {"nothing set", {}, 6, default_stack_size, system},
      {"worker limit", {{"TEST_THREADS", "3"}}, 3, default_stack_size, system},
      {"worker limit with a sign", {{"TEST_THREADS", "+2"}}, 2, default_stack_size, system},
      {"stack size", {{"TEST_MIN_STACK", "8388608"}}, 6, 8388608, system},
      {"stack size not a number", {{"TEST_MIN_STACK", "8m"}}, 6, default_stack_size, system},
      {"scratch base", {{"TEST_TMPDIR", "/build/t"}}, 6, default_stack_size, "/build/t"},
      {"empty scratch base is unset", {{"TEST_TMPDIR", ""}}, 6, default_stack_size, system},
      {"the system's TMPDIR is not the plan's to read",
       {{"TMPDIR", "/elsewhere"}},
       6,
       default_stack_size,
       system},
      {"fail if no tests", {{"TEST_FAIL_IF_NO_TESTS", "1"}}, 6, default_stack_size, system, true},
      {"fail if no tests, 0", {{"TEST_FAIL_IF_NO_TESTS", "0"}}, 6, default_stack_size, system},
  };
  for (const Row& row : rows) {
    // Adds the row's name to failure messages from this iteration. A failed ASSERT inside the loop
    // leaves the whole test, so the rows after it are not run, while a failed EXPECT lets the loop
    // go on.
    SCOPED_TRACE(row.name);
    PlanInputs inputs = inputs_over(row.env);
    inputs.system_temp = system;
    const auto planned = plan_run(RunnerOptions{}, inputs);
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    const RunPlan& plan = std::get<RunPlan>(planned);
    EXPECT_EQ(plan.run.workers, row.workers);
    EXPECT_EQ(plan.run.stack_size, row.stack_size);
    EXPECT_EQ(plan.scratch_base, row.scratch_base);
    EXPECT_EQ(plan.fail_if_no_tests, row.fail_if_no_tests);
  }
}

// The tool-checking kit's settings: the switches on for any value but "" and "0", each from its
// own variable; the time limit in seconds, decimals allowed, a part of a millisecond rounded up.
TEST(PlanRun, SettlesTheToolCheckSettings) {
  using std::chrono::milliseconds;
  // The expected settings are compared as one value, so a row also fails when its variable turns
  // on a neighbouring switch or sets a limit it should not.
  struct Row {
    const char* name;
    Env env;
    ToolCheckSettings expected;
  };
  // The limits show the conversion to whole milliseconds: "2.5" is 2500 and ".25" is 250, with no
  // leading digit needed. "0.0001" is a tenth of a millisecond and becomes 1, so rounding up keeps
  // a small positive limit from turning into zero. In "1.2500000" the digits after the third
  // decimal are all zeros, so nothing is rounded up and the result stays 1250 rather than 1251.
  const std::vector<Row> rows = {
      {"nothing set", {}, {false, false, std::nullopt}},
      {"update golden", {{"TOOLCHECK_UPDATE_GOLDEN", "1"}}, {true, false, std::nullopt}},
      {"keep scratch, any value", {{"TOOLCHECK_KEEP_SCRATCH", "yes"}}, {false, true, std::nullopt}},
      {"both",
       {{"TOOLCHECK_UPDATE_GOLDEN", "1"}, {"TOOLCHECK_KEEP_SCRATCH", "1"}},
       {true, true, std::nullopt}},
      {"0 is off", {{"TOOLCHECK_UPDATE_GOLDEN", "0"}, {"TOOLCHECK_KEEP_SCRATCH", "0"}}, {}},
      {"empty is off", {{"TOOLCHECK_UPDATE_GOLDEN", ""}, {"TOOLCHECK_KEEP_SCRATCH", ""}}, {}},
      {"the project's own golden switch is not the kit's", {{"UPDATE_GOLDEN", "1"}}, {}},
      {"time limit in seconds",
       {{"TOOLCHECK_TIME_LIMIT", "30"}},
       {false, false, milliseconds(30000)}},
      {"time limit with decimals",
       {{"TOOLCHECK_TIME_LIMIT", "2.5"}},
       {false, false, milliseconds(2500)}},
      {"time limit below a second",
       {{"TOOLCHECK_TIME_LIMIT", ".25"}},
       {false, false, milliseconds(250)}},
      {"a part of a millisecond counts whole",
       {{"TOOLCHECK_TIME_LIMIT", "0.0001"}},
       {false, false, milliseconds(1)}},
      {"trailing zeros add nothing",
       {{"TOOLCHECK_TIME_LIMIT", "1.2500000"}},
       {false, false, milliseconds(1250)}},
      {"empty time limit is none", {{"TOOLCHECK_TIME_LIMIT", ""}}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto planned = plan_run(RunnerOptions{}, inputs_over(row.env));
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).tool_check, row.expected);
  }
}

// The golden checks' review mode, CI and the source root.
TEST(PlanRun, SettlesTheGoldenSettings) {
  // TOOLCHECK_UPDATE_GOLDEN feeds two parts of the plan: the value "1" turns on the update switch
  // in `tool_check`, checked in the test above, but here it must leave review mode off. Only the
  // `golden` part is compared in this test.
  struct Row {
    const char* name;
    Env env;
    GoldenSettings expected;
  };
  const std::vector<Row> rows = {
      {"nothing set", {}, {false, false, std::nullopt}},
      {"review", {{"TOOLCHECK_UPDATE_GOLDEN", "review"}}, {true, false, std::nullopt}},
      {"overwrite is no review", {{"TOOLCHECK_UPDATE_GOLDEN", "1"}}, {false, false, std::nullopt}},
      {"CI, any value", {{"CI", "true"}}, {false, true, std::nullopt}},
      {"CI=0 is off", {{"CI", "0"}}, {false, false, std::nullopt}},
      {"the sources", {{"TOOLCHECK_SOURCE_DIR", "/src/p"}}, {false, false, "/src/p"}},
      {"no sources when empty", {{"TOOLCHECK_SOURCE_DIR", ""}}, {false, false, std::nullopt}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto planned = plan_run(RunnerOptions{}, inputs_over(row.env));
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).golden, row.expected);
  }
}

// Each driver file from its own variable; an empty value is unset, as a build system's unset
// exports often arrive.
TEST(PlanRun, TakesTheDriverFilesFromTheirVariables) {
  struct Row {
    const char* name;
    Env env;
    DriverFiles files;
  };
  // The three paths differ from one another, so two variables swapped in the plan would be
  // noticed. The last row sets just the third one, which must not move into an earlier field, and
  // its relative path "out" is kept as written.
  const std::vector<Row> rows = {
      {"none", {}, {}},
      {"all three",
       {{"TEST_WARNINGS_OUTPUT_FILE", "/t/warnings"},
        {"TEST_INFRASTRUCTURE_FAILURE_FILE", "/t/infra"},
        {"TEST_UNDECLARED_OUTPUTS_DIR", "/t/outputs"}},
       {"/t/warnings", "/t/infra", "/t/outputs"}},
      {"empty values are unset",
       {{"TEST_WARNINGS_OUTPUT_FILE", ""},
        {"TEST_INFRASTRUCTURE_FAILURE_FILE", ""},
        {"TEST_UNDECLARED_OUTPUTS_DIR", ""}},
       {}},
      {"outputs alone", {{"TEST_UNDECLARED_OUTPUTS_DIR", "out"}}, {{}, {}, "out"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto planned = plan_run(RunnerOptions{}, inputs_over(row.env));
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).driver_files, row.files);
  }
}

// The command line's worker limit wins, and running gets the options through the plan.
TEST(PlanRun, CarriesTheOptionsAndTheirWorkerLimit) {
  // The worker count has three possible sources here, with different values: 4 from the options, 6
  // processors, and a variable whose text is no number. Getting a `RunPlan` with 4 workers shows
  // that the option is taken without the variable being checked at all.
  RunnerOptions options;
  options.test_threads = 4;
  options.filters = {"stdin"};
  options.exact = true;
  const auto planned = plan_run(options, inputs_over({{"TEST_THREADS", "not read"}}));
  ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
  EXPECT_EQ(std::get<RunPlan>(planned).run.workers, 4u);
  EXPECT_EQ(std::get<RunPlan>(planned).selection.filters, options.filters);
  EXPECT_TRUE(std::get<RunPlan>(planned).selection.exact);
}

// The plan reads the snapshot the run took at its start: what changes in the process
// environment afterwards (a test body, a tool double) does not reach it.
TEST(PlanRun, ReadsTheSnapshotNotTheLiveEnvironment) {
  // The order of these declarations is the test: the first pair sets the values the snapshot
  // records, and the second pair changes the same variables after it was taken. Moving the
  // snapshot below the second pair would make it record the wrong values.
  const test_support::ScopedEnv threads("TEST_THREADS", "3");
  const test_support::ScopedEnv tmpdir("TEST_TMPDIR", "/first");
  const platform::EnvSnapshot snapshot = platform::EnvSnapshot::take();
  // Zero is a value the plan refuses with a `RunnerAbort`, so a read of the live environment would
  // not even yield a `RunPlan`.
  const test_support::ScopedEnv changed_threads("TEST_THREADS", "0");
  const test_support::ScopedEnv changed_tmpdir("TEST_TMPDIR", "/second");
  PlanInputs inputs = inputs_over({});
  // Replaces the empty table from `inputs_over` with the snapshot's reader; the clock, processor
  // count and console flag stay the fixed ones.
  inputs.env = snapshot.reader();
  const auto planned = plan_run(RunnerOptions{}, inputs);
  ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
  EXPECT_EQ(std::get<RunPlan>(planned).run.workers, 3u);
  EXPECT_EQ(std::get<RunPlan>(planned).scratch_base, std::filesystem::path("/first"));
}

// In automatic mode colour needs both a console and captured output, so `no_capture` alone turns
// it off even on a console. The explicit modes override both conditions: `Always` colours into a
// pipe without capture, and `Never` stays plain on a console with capture.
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
    SCOPED_TRACE(row.name);
    RunnerOptions options;
    options.color = row.mode;
    options.no_capture = row.no_capture;
    PlanInputs inputs = inputs_over({});
    inputs.stdout_is_console = row.console;
    const auto planned = plan_run(options, inputs);
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).colour, row.colour);
    // Capture follows `no_capture` alone; neither the colour mode nor the console changes it.
    EXPECT_EQ(std::get<RunPlan>(planned).run.capture, !row.no_capture);
  }
}

// The first call has two reasons to stop, a worker limit of 0 and a clock before the epoch, and
// must report the worker limit. The second call removes the bad limit, so the clock's message can
// appear. Shuffle has to be on without a seed, because `choose_shuffle_seed` otherwise returns
// before it reads the clock.
TEST(PlanRun, StopsOnTheWorkerLimitBeforeTheClock) {
  RunnerOptions options;
  options.shuffle = true;
  // A negative time cannot serve as a seed: cast to an unsigned 64-bit value, -1 would become 2^64
  // - 1, so the seed code stops the run instead.
  const auto before_1970 = -std::chrono::nanoseconds(1);
  EXPECT_EQ(
      std::get<RunnerAbort>(plan_run(options, inputs_over({{"TEST_THREADS", "0"}}, before_1970))),
      RunnerAbort{"TEST_THREADS is `0`, should be a positive integer."});
  const auto clock_stop = plan_run(options, inputs_over({}, before_1970));
  ASSERT_TRUE(std::holds_alternative<RunnerAbort>(clock_stop));
  // `rfind` with position 0 can match only at the start of the string, so this is a prefix test.
  // The rest of the message holds the clock reading and is left unchecked.
  EXPECT_EQ(std::get<RunnerAbort>(clock_stop).message.rfind("Failed to get system time", 0), 0u);
}

// A TEST_TIMEOUT that does not read as a positive whole number of seconds leaves the plan without
// a timeout and does not stop the run. This differs from TEST_RETRIES and TEST_REPEAT, where the
// same kind of bad text, such as "99999999999" or a unit, gives a `PlanError`. Zero also means no
// timeout, not one that expires at once.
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
    // An absent variable and an empty one are different inputs, so the table gets an entry only
    // when the row holds a value. The "empty" row does add one.
    if (row.value) {
      env.emplace("TEST_TIMEOUT", *row.value);
    }
    const auto planned = plan_run(RunnerOptions{}, inputs_over(env));
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).run_timeout_seconds, row.seconds);
  }
}

// TEST_RETRIES counts retries from 0; TEST_REPEAT counts rounds from 1, optionally until a
// failure. Empty reads as unset; anything else that does not read is a PlanError.
TEST(PlanRun, ReadsRetriesAndRepeats) {
  // A null `error` marks a row that must give a plan. For the other rows `retries` and `repeat`
  // are placeholders that are never compared.
  struct Row {
    const char* name;
    Env env;
    std::size_t retries;
    Repeat repeat;
    const char* error;
  };
  // In both messages `{}` stands for the offending value and is filled in by the loop below. It is
  // plain text for `std::string::replace`, not a format string.
  const char* bad_retries = "TEST_RETRIES is `{}`, should be a number of retries";
  const char* bad_repeat =
      "TEST_REPEAT is `{}`, should be a positive number of rounds or until-fail:ROUNDS";
  const std::vector<Row> rows = {
      {"unset", {}, 0, {1, false}, nullptr},
      {"empty", {{"TEST_RETRIES", ""}, {"TEST_REPEAT", ""}}, 0, {1, false}, nullptr},
      {"no retries", {{"TEST_RETRIES", "0"}}, 0, {1, false}, nullptr},
      {"retries", {{"TEST_RETRIES", "+3"}}, 3, {1, false}, nullptr},
      {"rounds", {{"TEST_REPEAT", "5"}}, 0, {5, false}, nullptr},
      {"one round", {{"TEST_REPEAT", "1"}}, 0, {1, false}, nullptr},
      {"until a failure", {{"TEST_REPEAT", "until-fail:20"}}, 0, {20, true}, nullptr},
      {"both", {{"TEST_RETRIES", "2"}, {"TEST_REPEAT", "until-fail:+4"}}, 2, {4, true}, nullptr},
      {"retries negative", {{"TEST_RETRIES", "-1"}}, 0, {}, bad_retries},
      {"retries a word", {{"TEST_RETRIES", "twice"}}, 0, {}, bad_retries},
      {"retries spaced", {{"TEST_RETRIES", " 2"}}, 0, {}, bad_retries},
      {"retries beyond the limit", {{"TEST_RETRIES", "99999999999"}}, 0, {}, bad_retries},
      {"zero rounds", {{"TEST_REPEAT", "0"}}, 0, {}, bad_repeat},
      {"until a failure, no count", {{"TEST_REPEAT", "until-fail:"}}, 0, {}, bad_repeat},
      {"until a failure, zero", {{"TEST_REPEAT", "until-fail:0"}}, 0, {}, bad_repeat},
      {"until a failure, no colon", {{"TEST_REPEAT", "until-fail"}}, 0, {}, bad_repeat},
      {"unknown mode", {{"TEST_REPEAT", "until-pass:3"}}, 0, {}, bad_repeat},
      {"rounds with a unit", {{"TEST_REPEAT", "3x"}}, 0, {}, bad_repeat},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto planned = plan_run(RunnerOptions{}, inputs_over(row.env));
    if (row.error != nullptr) {
      ASSERT_TRUE(std::holds_alternative<PlanError>(planned));
      std::string expected = row.error;
      // Takes the value of the table's first entry, so a row that expects an error must set
      // exactly one variable. With two, the message could be built from the wrong one.
      const std::string& value = row.env.begin()->second;
      // Replaces the two characters of the placeholder: for the value "-1" the text becomes
      // "TEST_RETRIES is `-1`, should be a number of retries". A message without `{}` would make
      // `find` return `npos`, and `replace` would throw.
      expected.replace(expected.find("{}"), 2, value);
      EXPECT_EQ(std::get<PlanError>(planned).message, expected);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).run.retries, row.retries);
    EXPECT_EQ(std::get<RunPlan>(planned).repeat, row.repeat);
  }
}

// The console's terminal description is chosen with colour, from the same environment; without
// colour nothing is looked up.
TEST(PlanRun, ChoosesTheTerminalDescriptionOnlyWithColour) {
  // TERM and the terminfo variables name things that are not expected to exist, so the description
  // required below should not depend on a terminfo database installed on the machine.
  const Env msys = {{"MSYSCON", "mintty.exe"},
                    {"TERM", "no-such-terminal"},
                    {"TERMINFO", "/no/such/dir"},
                    {"TERMINFO_DIRS", "/no/such/dir"}};
  RunnerOptions options;
  options.color = ColorMode::Always;
  const auto coloured = plan_run(options, inputs_over(msys));
  ASSERT_TRUE(std::holds_alternative<RunPlan>(coloured));
  ASSERT_TRUE(std::get<RunPlan>(coloured).terminal.has_value());
  EXPECT_FALSE(std::get<RunPlan>(coloured).terminal->names.empty());
  // Only the colour mode changes between the two calls, so the missing description can be put down
  // to that alone.
  options.color = ColorMode::Never;
  const auto plain = plan_run(options, inputs_over(msys));
  ASSERT_TRUE(std::holds_alternative<RunPlan>(plain));
  EXPECT_FALSE(std::get<RunPlan>(plain).terminal.has_value());
}

// NO_COLOR matters in automatic mode, and there by being non-empty: "0" turns colour off just as
// "1" does, unlike the switches for which "0" means off. `inputs_over` reports a console and
// capture is on, so without the variable these rows would be coloured.
TEST(PlanRun, NoColorTurnsAutomaticColourOff) {
  struct Row {
    const char* name;
    ColorMode mode;
    std::optional<std::string> no_color;
    bool colour;
  };
  const Row rows[] = {
      {"unset", ColorMode::Auto, std::nullopt, true},
      {"empty counts as unset", ColorMode::Auto, "", true},
      {"any text", ColorMode::Auto, "1", false},
      {"even zero", ColorMode::Auto, "0", false},
      {"always still wins", ColorMode::Always, "1", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunnerOptions options;
    options.color = row.mode;
    Env env;
    if (row.no_color) {
      env["NO_COLOR"] = *row.no_color;
    }
    const auto planned = plan_run(options, inputs_over(env));
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).colour, row.colour);
  }
}

// The rows write the total first, but `Shard` holds the index first: a total of 3 with index 2 is
// `Shard{2, 3}`, which keeps positions 2, 5, 8 and so on. A single shard, `Shard{0, 1}`, keeps
// every position and is still recorded, so it differs from no sharding. A report value is split at
// its first colon, so the colon after a drive letter stays in the path. XML_OUTPUT_FILE carries no
// format and gives a JUnit report.
TEST(PlanRun, SettlesTheBuildSystemProtocol) {
  struct Row {
    const char* name;
    Env env;
    std::optional<Shard> shard;
    // Vectors compare element by element, so the order counts: the file from XML_OUTPUT_FILE comes
    // before the one from TEST_REPORT_FILE.
    std::vector<ReportFile> report_files;
    bool fail_fast = false;
  };
  const std::vector<Row> rows = {
      {"nothing set", {}, std::nullopt, {}},
      {"a shard", {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}}, Shard{2, 3}, {}},
      {"one shard of one",
       {{"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "0"}},
       Shard{0, 1},
       {}},
      {"XML output",
       {{"XML_OUTPUT_FILE", "out/test.xml"}},
       std::nullopt,
       {{ReportFormat::Junit, "out/test.xml"}}},
      {"empty XML output is unset", {{"XML_OUTPUT_FILE", ""}}, std::nullopt, {}},
      {"report file, junit",
       {{"TEST_REPORT_FILE", "junit:r.xml"}},
       std::nullopt,
       {{ReportFormat::Junit, "r.xml"}}},
      {"report file, json, split at the first colon",
       {{"TEST_REPORT_FILE", "json:C:\\r\\e.jsonl"}},
       std::nullopt,
       {{ReportFormat::Json, "C:\\r\\e.jsonl"}}},
      {"XML output before the report file",
       {{"XML_OUTPUT_FILE", "a.xml"}, {"TEST_REPORT_FILE", "json:b.jsonl"}},
       std::nullopt,
       {{ReportFormat::Junit, "a.xml"}, {ReportFormat::Json, "b.jsonl"}}},
      {"fail fast", {{"TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "1"}}, std::nullopt, {}, true},
      {"fail fast only for 1", {{"TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "0"}}, std::nullopt, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto planned = plan_run(RunnerOptions{}, inputs_over(row.env));
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    const RunPlan& plan = std::get<RunPlan>(planned);
    EXPECT_EQ(plan.shard, row.shard);
    EXPECT_EQ(plan.report_files, row.report_files);
    EXPECT_EQ(plan.run.fail_fast, row.fail_fast);
  }
}

// The two paths are taken as written; the relative names are not made absolute. Without the
// variables both must be `nullopt` rather than an empty path.
TEST(PlanRun, TakesTheProtocolFiles) {
  const auto planned =
      plan_run(RunnerOptions{}, inputs_over({{"TEST_SHARD_STATUS_FILE", "status"},
                                             {"TEST_PREMATURE_EXIT_FILE", "premature"}}));
  ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
  EXPECT_EQ(std::get<RunPlan>(planned).shard_status_file, std::filesystem::path("status"));
  EXPECT_EQ(std::get<RunPlan>(planned).premature_exit_file, std::filesystem::path("premature"));
  const auto unset = plan_run(RunnerOptions{}, inputs_over({}));
  EXPECT_EQ(std::get<RunPlan>(unset).shard_status_file, std::nullopt);
  EXPECT_EQ(std::get<RunPlan>(unset).premature_exit_file, std::nullopt);
}

// These values give a `PlanError`, whose full text is compared. The two shard variables must come
// together, and the index must lie in 0 to total - 1: with a total of 3, an index of 3 would match
// no position in `Shard::keeps`, so that process would run nothing. A total of zero would make its
// modulo undefined.
TEST(PlanRun, RefusesInconsistentProtocolValues) {
  struct Row {
    const char* name;
    Env env;
    const char* message;
  };
  // An empty index counts as set here and is refused, unlike the empty values elsewhere that count
  // as unset. For "3." a digit must follow the point, though ".25" is accepted. Two report
  // variables may not lead to one file, whatever their formats: "out/../report.xml" and
  // "./report.xml" both come down to "report.xml", and the message adds the second spelling when
  // the two differ.
  const std::vector<Row> rows = {
      {"index without total",
       {{"TEST_SHARD_INDEX", "0"}},
       "TEST_SHARD_INDEX is `0` but TEST_TOTAL_SHARDS is not set"},
      {"total without index",
       {{"TEST_TOTAL_SHARDS", "3"}},
       "TEST_TOTAL_SHARDS is `3` but TEST_SHARD_INDEX is not set"},
      {"index at total",
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
       "TEST_SHARD_INDEX is `3`, should be a number below TEST_TOTAL_SHARDS (3)"},
      {"zero shards",
       {{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `0`, should be a positive integer"},
      {"total not a number",
       {{"TEST_TOTAL_SHARDS", "three"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `three`, should be a positive integer"},
      {"negative index",
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}},
       "TEST_SHARD_INDEX is `-1`, should be a number below TEST_TOTAL_SHARDS (3)"},
      {"empty index",
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", ""}},
       "TEST_SHARD_INDEX is ``, should be a number below TEST_TOTAL_SHARDS (3)"},
      {"report file without format",
       {{"TEST_REPORT_FILE", "report.xml"}},
       "TEST_REPORT_FILE is `report.xml`, should be junit:PATH or json:PATH"},
      {"report file of an unknown format",
       {{"TEST_REPORT_FILE", "xml:report.xml"}},
       "TEST_REPORT_FILE is `xml:report.xml`, should be junit:PATH or json:PATH"},
      {"report file without path",
       {{"TEST_REPORT_FILE", "json:"}},
       "TEST_REPORT_FILE is `json:`, should be junit:PATH or json:PATH"},
      {"time limit of zero",
       {{"TOOLCHECK_TIME_LIMIT", "0.000"}},
       "TOOLCHECK_TIME_LIMIT is `0.000`, should be a positive number of seconds, such as 30 or "
       "2.5"},
      {"time limit with a unit",
       {{"TOOLCHECK_TIME_LIMIT", "10s"}},
       "TOOLCHECK_TIME_LIMIT is `10s`, should be a positive number of seconds, such as 30 or 2.5"},
      {"negative time limit",
       {{"TOOLCHECK_TIME_LIMIT", "-1"}},
       "TOOLCHECK_TIME_LIMIT is `-1`, should be a positive number of seconds, such as 30 or 2.5"},
      {"time limit with a point alone",
       {{"TOOLCHECK_TIME_LIMIT", "3."}},
       "TOOLCHECK_TIME_LIMIT is `3.`, should be a positive number of seconds, such as 30 or 2.5"},
      {"time limit beyond any run",
       {{"TOOLCHECK_TIME_LIMIT", "99999999999"}},
       "TOOLCHECK_TIME_LIMIT is `99999999999`, should be a positive number of seconds, such as 30 "
       "or 2.5"},
      {"both report variables on one path",
       {{"XML_OUTPUT_FILE", "report.xml"}, {"TEST_REPORT_FILE", "json:report.xml"}},
       "XML_OUTPUT_FILE and TEST_REPORT_FILE name the same report file report.xml"},
      {"both report variables on one path, spelled apart",
       {{"XML_OUTPUT_FILE", "out/../report.xml"}, {"TEST_REPORT_FILE", "junit:./report.xml"}},
       "XML_OUTPUT_FILE and TEST_REPORT_FILE name the same report file out/../report.xml "
       "(also as ./report.xml)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto planned = plan_run(RunnerOptions{}, inputs_over(row.env));
    ASSERT_TRUE(std::holds_alternative<PlanError>(planned));
    EXPECT_EQ(std::get<PlanError>(planned).message, row.message);
  }
}

// The variable adds to the command line's filters instead of replacing them, and its filter goes
// last. An unset and an empty variable both add nothing, so an empty string never becomes a filter
// of its own.
TEST(WithProtocolFilter, AddsOneFilterToTheCommandLines) {
  RunnerOptions options;
  options.filters = {"stdin"};
  EXPECT_EQ(with_protocol_filter(options, inputs_over({}).env).filters, options.filters);
  EXPECT_EQ(with_protocol_filter(options, inputs_over({{"TESTBRIDGE_TEST_ONLY", ""}}).env).filters,
            options.filters);
  const std::vector<std::string> both{"stdin", "message"};
  EXPECT_EQ(
      with_protocol_filter(options, inputs_over({{"TESTBRIDGE_TEST_ONLY", "message"}}).env).filters,
      both);
}

// Off needs the variable to be unset or exactly "0", and Full needs exactly "full" in lower case.
// Anything else that is set gives Short, even the empty string and "+0", so the value is compared
// as text and not read as a number.
TEST(BacktraceStyleFromEnv, FullShortOrOffForUnsetAndZero) {
  struct Row {
    const char* name;
    std::optional<std::string> value;  // as the environment holds it; nothing: unset
    BacktraceStyle expected;
  };
  // In the row that is not valid Unicode the literal is split in two because a hex escape takes as
  // many hex digits as follow: written together, the "0" would become part of the escape instead
  // of a character of its own.
  const Row rows[] = {
      {"unset", std::nullopt, BacktraceStyle::Off},
      {"zero", "0", BacktraceStyle::Off},
      {"one", "1", BacktraceStyle::Short},
      {"full", "full", BacktraceStyle::Full},
      {"full in capitals", "FULL", BacktraceStyle::Short},
      {"empty", "", BacktraceStyle::Short},
      {"zero with a sign", "+0", BacktraceStyle::Short},
      {"not valid Unicode",
       "\xff"
       "0",
       BacktraceStyle::Short},
      {"a lone surrogate", "\xed\xa0\x80", BacktraceStyle::Short},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The unrelated entry holds "full", so the unset row would fail if the lookup matched on the
    // value or took whichever entry came first.
    std::vector<std::pair<std::string, std::string>> entries = {{"OTHER", "full"}};
    if (row.value) {
      entries.emplace_back("TEST_BACKTRACE", *row.value);
    }
    EXPECT_EQ(backtrace_style(platform::EnvSnapshot(entries)), row.expected);
  }
}

// Annotations need GITHUB_ACTIONS to be exactly "true"; "1" is not enough. Inside such a job
// TEST_ANNOTATIONS can turn them off with "0", while an empty value leaves them on.
TEST(PlanRun, AnnotatesOnlyInAGithubActionsJob) {
  struct Row {
    const char* name;
    Env env;
    bool annotations;
  };
  const Row rows[] = {
      {"outside a CI job", {}, false},
      {"in a GitHub Actions job", {{"GITHUB_ACTIONS", "true"}}, true},
      {"only the exact value counts", {{"GITHUB_ACTIONS", "1"}}, false},
      {"turned off", {{"GITHUB_ACTIONS", "true"}, {"TEST_ANNOTATIONS", "0"}}, false},
      {"other values keep them", {{"GITHUB_ACTIONS", "true"}, {"TEST_ANNOTATIONS", ""}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto planned = plan_run(RunnerOptions{}, inputs_over(row.env));
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    EXPECT_EQ(std::get<RunPlan>(planned).annotations, row.annotations);
  }
}

}  // namespace
}  // namespace runner
