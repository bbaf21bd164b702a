/*
 * Tests the command line parser from outside, with a map standing in for the environment and
 * vectors for the two output streams. The helper `parse` runs one command line and records what
 * was read and written; `options_of` unpacks a successful outcome and reports others as failures.
 * Most tests walk a table of rows through these two. Beyond the parsed options, they pin down
 * which error wins when several apply and which variables are consulted at all.
 */
#include "runner/plan/parse_command_line.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace runner {
namespace {

using Args = std::vector<std::string>;
using Env = std::map<std::string, std::string, std::less<>>;

// One parse with a table for the environment, recording which variables were read and what
// was written to each stream.
struct Parsed {
  ParseOutcome outcome;
  // Names in the order they were asked for, repeats and unset variables included.
  std::vector<std::string> env_reads;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

Parsed parse(Args rest, const Env& env = {}, std::string program = "prog") {
  // HelpShown is only a starting value; the parser's result replaces it below.
  Parsed parsed{HelpShown{}, {}, {}, {}};
  // The program path goes first because the parser skips the first element; the arguments under
  // test follow it.
  Args args{std::move(program)};
  args.insert(args.end(), rest.begin(), rest.end());
  platform::EnvReader reader = [&](std::string_view name) -> std::optional<std::string> {
    // Noted before the lookup, so a variable that is not set still counts as read.
    parsed.env_reads.emplace_back(name);
    const auto found = env.find(name);
    if (found == env.end()) {
      return std::nullopt;
    }
    return found->second;
  };
  parsed.outcome = parse_command_line(
      args, reader, [&](std::string_view text) { parsed.out.emplace_back(text); },
      [&](std::string_view text) { parsed.err.emplace_back(text); });
  return parsed;
}

// A usage error or a stop is reported as a non-fatal failure with its message, and defaults are
// returned, so the calling test runs on and its own checks fail too.
RunnerOptions options_of(const Parsed& parsed) {
  if (const auto* error = std::get_if<UsageError>(&parsed.outcome)) {
    ADD_FAILURE() << "usage error: " << error->message;
  }
  if (const auto* stop = std::get_if<RunnerAbort>(&parsed.outcome)) {
    ADD_FAILURE() << "stop: " << stop->message;
  }
  if (const auto* options = std::get_if<RunnerOptions>(&parsed.outcome)) {
    return *options;
  }
  return {};
}

// The empty value is deliberate input: the variable has to exist, not to say anything.
const Env unstable{{"TEST_ALLOW_UNSTABLE", ""}};

// Many rows contain more than one mistake; the expected message shows which check comes first.
// Rows without an environment of their own run with no variable set.
TEST(ParseCommandLine, UsageErrorsInOrderOfPrecedence) {
  struct Row {
    const char* name;
    Args args;
    Env env;
    std::string message;
  };
  // The order follows the parser: scanning errors, then repeats, then the checks of values. In
  // "repeats in table order, hidden last", --nocapture is repeated first on the line, yet
  // 'show-output' is reported because it stands earlier in the table. In "value taken whole",
  // "--list" becomes the thread count and fails as a number. "junit not admitted" sets the
  // variable but gives no -Z, which shows that the variable alone admits nothing.
  const std::vector<Row> rows = {
      {"undefined long beats help", {"--help", "--bogus"}, {}, "Unrecognized option: 'bogus'"},
      {"undefined short", {"-x"}, {}, "Unrecognized option: 'x'"},
      {"undefined inside a group", {"-qx"}, {}, "Unrecognized option: 'x'"},
      {"no abbreviation", {"--lis"}, {}, "Unrecognized option: 'lis'"},
      {"no case folding", {"--LIST"}, {}, "Unrecognized option: 'LIST'"},
      {"name stops at equals", {"--bogus=1"}, {}, "Unrecognized option: 'bogus'"},
      {"one multibyte character", {"-\xc3\xa9"}, {}, "Unrecognized option: '\xc3\xa9'"},
      {"flag with a value", {"--help=yes"}, {}, "Option 'help' does not take an argument"},
      {"one-character long form", {"--q="}, {}, "Option 'q' does not take an argument"},
      {"value missing at the end",
       {"--test-threads"},
       {},
       "Argument to option 'test-threads' missing"},
      {"short value missing", {"-qZ"}, {}, "Argument to option 'Z' missing"},
      {"skip value missing", {"--skip"}, {}, "Argument to option 'skip' missing"},
      {"short twice", {"-q", "-q"}, {}, "Option 'quiet' given more than once"},
      {"short and long", {"-q", "--quiet"}, {}, "Option 'quiet' given more than once"},
      {"flag twice", {"--list", "--list"}, {}, "Option 'list' given more than once"},
      {"gate twice",
       {"-Zunstable-options", "-Z", "unstable-options"},
       unstable,
       "Option 'Z' given more than once"},
      {"repeats after scanning errors",
       {"--list", "--list", "--bogus"},
       {},
       "Unrecognized option: 'bogus'"},
      {"repeats in table order, hidden last",
       {"--nocapture", "--nocapture", "--show-output", "--show-output"},
       {},
       "Option 'show-output' given more than once"},
      {"gate without the variable",
       {"-Z", "unstable-options", "--format", "json"},
       {},
       "the option `Z` is only accepted on the nightly compiler"},
      {"variable tested before the value",
       {"-Zother"},
       {},
       "the option `Z` is only accepted on the nightly compiler"},
      {"wrong gate value", {"-Zother"}, unstable, "Unrecognized option to `Z`"},
      {"force-run-in-process",
       {"--shuffle", "--force-run-in-process"},
       {},
       "The \"force-run-in-process\" flag is only accepted on the nightly compiler with -Z "
       "unstable-options"},
      {"exclude-should-panic",
       {"--fail-fast", "--exclude-should-panic"},
       {},
       "The \"exclude-should-panic\" flag is only accepted on the nightly compiler with -Z "
       "unstable-options"},
      {"fail-fast",
       {"--report-time", "--fail-fast"},
       {},
       "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z "
       "unstable-options"},
      {"report-time",
       {"--ensure-time", "--report-time"},
       {},
       "The \"report-time\" flag is only accepted on the nightly compiler with -Z "
       "unstable-options"},
      {"ensure-time",
       {"--shuffle", "--ensure-time"},
       {},
       "The \"ensure-time\" flag is only accepted on the nightly compiler with -Z "
       "unstable-options"},
      {"shuffle",
       {"--shuffle", "--shuffle-seed", "1"},
       {},
       "The \"shuffle\" flag is only accepted on the nightly compiler with -Z unstable-options"},
      {"seed admission before its value",
       {"--shuffle-seed", "abc"},
       {},
       "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
       "unstable-options"},
      {"seed not a number",
       {"-Zunstable-options", "--shuffle-seed", "abc"},
       unstable,
       "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
      {"seed too large",
       {"-Zunstable-options", "--shuffle-seed=18446744073709551616"},
       unstable,
       "argument for --shuffle-seed must be a number (error: number too large to fit in target "
       "type)"},
      {"exclusion beats thread count",
       {"--ignored", "--include-ignored", "--test-threads", "0"},
       {},
       "the options --include-ignored and --ignored are mutually exclusive"},
      {"thread count beats colour",
       {"--test-threads", "0", "--color", "x"},
       {},
       "argument for --test-threads must not be 0"},
      {"value taken whole",
       {"--test-threads", "--list"},
       {},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {"empty count",
       {"--test-threads="},
       {},
       "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
       "string)"},
      {"lone plus",
       {"--test-threads", "+"},
       {},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {"negative",
       {"--test-threads=-1"},
       {},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {"leading space",
       {"--test-threads", " 4"},
       {},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {"21 digits",
       {"--test-threads", "100000000000000000000"},
       {},
       "argument for --test-threads must be a number > 0 (error: number too large to fit in "
       "target type)"},
      {"colour compared exactly",
       {"--color", "ALWAYS"},
       {},
       "argument for --color must be auto, always, or never (was ALWAYS)"},
      {"colour beats format",
       {"--format", "x", "--color", "x"},
       {},
       "argument for --color must be auto, always, or never (was x)"},
      {"empty format",
       {"--format="},
       {},
       "argument for --format must be pretty, terse, json or junit (was )"},
      {"json not admitted",
       {"--format", "json"},
       {},
       "The \"json\" format is only accepted on the nightly compiler with -Z unstable-options"},
      {"junit not admitted",
       {"--format=junit"},
       unstable,
       "The \"junit\" format is only accepted on the nightly compiler with -Z unstable-options"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Parsed parsed = parse(row.args, row.env);
    // Compares the whole outcome, so a stop of the runner with the same text would not pass for a
    // usage error.
    EXPECT_EQ(parsed.outcome, ParseOutcome(UsageError{row.message}));
    // An error is only returned: neither help nor a warning may have been written on the way.
    EXPECT_TRUE(parsed.out.empty());
    EXPECT_TRUE(parsed.err.empty());
  }
}

// The last row also has a zero thread count, a wrong gate value and an unadmitted flag. Each would
// be an error in validation, so getting help shows that validation did not run.
TEST(ParseCommandLine, HelpWinsOverValidationAndReadsNoEnvironment) {
  const std::vector<Args> rows = {
      {"--help"}, {"-h"}, {"--h"}, {"-qh"}, {"--help", "--test-threads", "0", "-Zx", "--shuffle"}};
  for (const Args& args : rows) {
    SCOPED_TRACE(args.front());
    // The environment is filled so that a read would find something; the path with backslashes
    // must appear in the usage line unchanged.
    const Parsed parsed = parse(args, unstable, "C:\\tests\\intake.exe");
    EXPECT_EQ(parsed.outcome, ParseOutcome(HelpShown{}));
    EXPECT_TRUE(parsed.env_reads.empty());
    // Fatal, because the next check reads the first element.
    ASSERT_EQ(parsed.out.size(), 1U);
    EXPECT_TRUE(parsed.out[0].starts_with(
        "Usage: C:\\tests\\intake.exe [OPTIONS] [FILTERS...]\n\nOptions:\n"));
    EXPECT_TRUE(parsed.err.empty());
  }
}

// Calls the parser directly because `parse` puts a program path in front and so cannot produce an
// empty list. The empty list and the bare program path must give the same defaults.
TEST(ParseCommandLine, NoArgumentsGiveDefaults) {
  for (const Args& args : {Args{}, Args{"prog"}}) {
    // Only `env_reads` of this record is used; both writers discard their text.
    Parsed parsed{HelpShown{}, {}, {}, {}};
    const ParseOutcome outcome = parse_command_line(
        args,
        [&](std::string_view name) {
          parsed.env_reads.emplace_back(name);
          return std::optional<std::string>();
        },
        [](std::string_view) {}, [](std::string_view) {});
    // Fatal, since std::get below would throw on another outcome.
    ASSERT_TRUE(std::holds_alternative<RunnerOptions>(outcome));
    const auto& options = std::get<RunnerOptions>(outcome);
    EXPECT_FALSE(options.list);
    EXPECT_TRUE(options.filters.empty());
    EXPECT_TRUE(options.tests_enabled);
    EXPECT_FALSE(options.run_benchmarks);
    EXPECT_FALSE(options.no_capture);
    EXPECT_EQ(options.color, ColorMode::Auto);
    EXPECT_EQ(options.format, ReportFormat::Pretty);
    EXPECT_EQ(options.ignored_mode, IgnoredMode::Normal);
    EXPECT_FALSE(options.shuffle);
    EXPECT_FALSE(options.shuffle_seed);
    EXPECT_FALSE(options.test_threads);
    EXPECT_FALSE(options.timing);
    EXPECT_FALSE(options.logfile);
    // The capture variable is the only one read by default. The shuffle variables wait for
    // admission, and the variable behind the gate waits for -Z.
    EXPECT_EQ(parsed.env_reads, std::vector<std::string>{"TEST_NOCAPTURE"});
  }
}

// After the bare "--" the remaining arguments are filters even when they look like options, so
// --list and -q have no effect here.
TEST(ParseCommandLine, FreeArgumentsAndValues) {
  const RunnerOptions options = options_of(
      parse({"stdin", "-", "", "--skip", "a", "--skip=-b", "--exact", "--", "--list", "-q"}));
  // The separator itself is dropped, while the lone dash and the empty argument are kept, in their
  // original order.
  EXPECT_EQ(options.filters, (std::vector<std::string>{"stdin", "-", "", "--list", "-q"}));
  // "-b" is accepted as a value because it is attached with an equals sign, and repeated --skip
  // options add up.
  EXPECT_EQ(options.skip, (std::vector<std::string>{"a", "-b"}));
  EXPECT_TRUE(options.exact);
  EXPECT_FALSE(options.list);
  EXPECT_EQ(options.format, ReportFormat::Pretty);

  // A value is the next argument whatever it looks like, also "--".
  EXPECT_EQ(options_of(parse({"--skip", "--", "x"})).skip, std::vector<std::string>{"--"});
  // Here "--" was consumed as the value of --skip, so it neither ends the options nor appears
  // among the filters.
  EXPECT_EQ(options_of(parse({"--skip", "--", "x"})).filters, std::vector<std::string>{"x"});
  // A leading plus is part of a valid number.
  EXPECT_EQ(options_of(parse({"-Zunstable-options", "--shuffle-seed=+7"}, unstable)).shuffle_seed,
            7U);
}

TEST(ParseCommandLine, NumbersAndChoices) {
  EXPECT_EQ(options_of(parse({"--test-threads", "+4"})).test_threads, 4U);
  // The largest 64-bit value must still fit, which takes a size_t of 64 bits. The error table
  // covers the seed that is one higher.
  EXPECT_EQ(options_of(parse({"--test-threads=18446744073709551615"})).test_threads,
            std::size_t{18446744073709551615ULL});
  EXPECT_EQ(
      options_of(parse({"-Zunstable-options", "--shuffle-seed", "18446744073709551615"}, unstable))
          .shuffle_seed,
      18446744073709551615ULL);

  struct Row {
    const char* name;
    Args args;
    ReportFormat format;
    ColorMode color;
  };
  // In "format wins over quiet", -q first selects terse and the explicit format then replaces it
  // with pretty. Colour stays automatic in rows that do not name one.
  const std::vector<Row> rows = {
      {"quiet", {"-q"}, ReportFormat::Terse, ColorMode::Auto},
      {"format wins over quiet",
       {"-q", "--format", "pretty"},
       ReportFormat::Pretty,
       ColorMode::Auto},
      {"terse", {"--format=terse", "--color=always"}, ReportFormat::Terse, ColorMode::Always},
      {"json admitted",
       {"-Zunstable-options", "--format", "json", "--color", "never"},
       ReportFormat::Json,
       ColorMode::Never},
      {"junit admitted",
       {"-Z", "unstable-options", "--format", "junit", "--color", "auto"},
       ReportFormat::Junit,
       ColorMode::Auto},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The variable is set for each row, but only those with -Z are admitted; pretty and terse need
    // no admission.
    const RunnerOptions options = options_of(parse(row.args, unstable));
    EXPECT_EQ(options.format, row.format);
    EXPECT_EQ(options.color, row.color);
  }
}

TEST(ParseCommandLine, FlagsAndModes) {
  RunnerOptions options = options_of(parse({"--bench"}));
  EXPECT_TRUE(options.run_benchmarks);
  // Benchmarks alone switch the tests off; the next command line adds --test and has both on.
  EXPECT_FALSE(options.tests_enabled);
  options =
      options_of(parse({"--test", "--bench", "--include-ignored", "--list", "--show-output"}));
  EXPECT_TRUE(options.run_benchmarks);
  EXPECT_TRUE(options.tests_enabled);
  EXPECT_TRUE(options.list);
  EXPECT_TRUE(options.show_output);
  EXPECT_EQ(options.ignored_mode, IgnoredMode::Include);
  EXPECT_EQ(options_of(parse({"--ignored"})).ignored_mode, IgnoredMode::Only);

  // One -Z admits all three flags together.
  options = options_of(parse(
      {"-Zunstable-options", "--force-run-in-process", "--exclude-should-panic", "--fail-fast"},
      unstable));
  EXPECT_TRUE(options.force_run_in_process);
  EXPECT_TRUE(options.exclude_expected_aborts);
  EXPECT_TRUE(options.fail_fast);
}

// Covers both sources of the setting: an option decides by itself, and without one the variable
// counts as on unless it is exactly "0".
TEST(ParseCommandLine, CaptureFromOptionsAndEnvironment) {
  struct Row {
    const char* name;
    Args args;
    Env env;
    bool no_capture;
    // Whether the parser should have asked for the variable at all, which the resulting flag alone
    // cannot show.
    bool reads_variable;
  };
  // "00" turns capture off because the text is compared, not its number. In "both spellings" the
  // variable says "0", but the options win and it is never read.
  const std::vector<Row> rows = {
      {"unset", {}, {}, false, true},
      {"zero keeps capture", {}, {{"TEST_NOCAPTURE", "0"}}, false, true},
      {"empty turns it off", {}, {{"TEST_NOCAPTURE", ""}}, true, true},
      {"other value", {}, {{"TEST_NOCAPTURE", "00"}}, true, true},
      {"both spellings", {"--nocapture", "--no-capture"}, {{"TEST_NOCAPTURE", "0"}}, true, false},
      {"older spelling", {"--nocapture"}, {}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Parsed parsed = parse(row.args, row.env);
    EXPECT_EQ(options_of(parsed).no_capture, row.no_capture);
    // A count is enough: without -Z no other variable is consulted, so the one read can only be
    // TEST_NOCAPTURE.
    EXPECT_EQ(parsed.env_reads.size(), row.reads_variable ? 1U : 0U);
  }
}

// The first part gives no -Z, so a malformed seed in the environment must do no harm. The rows
// after it run admitted, where the variables take effect unless an option replaces them.
TEST(ParseCommandLine, ShuffleVariablesNeedAdmission) {
  const Env env{{"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "nonsense"}};
  // With --no-capture the capture variable is not needed either, so the list of reads can be
  // checked for being entirely empty.
  Parsed parsed = parse({"--no-capture"}, env);
  EXPECT_FALSE(options_of(parsed).shuffle);
  EXPECT_FALSE(options_of(parsed).shuffle_seed);
  EXPECT_TRUE(parsed.env_reads.empty());

  struct Row {
    const char* name;
    Args args;
    Env env;
    bool shuffle;
    std::optional<std::uint64_t> seed;
  };
  // The "seed variable" row expects a seed of 42 with shuffling off: a seed does not switch
  // shuffling on. In the last row the seed "nonsense" would stop the runner if it were read, so
  // the result 3 shows that the option keeps it unread.
  const std::vector<Row> rows = {
      {"variable on", {}, {{"TEST_SHUFFLE", "yes"}}, true, std::nullopt},
      {"variable zero", {}, {{"TEST_SHUFFLE", "0"}}, false, std::nullopt},
      {"seed variable", {}, {{"TEST_SHUFFLE_SEED", "+42"}}, false, 42},
      {"option beats variables",
       {"--shuffle", "--shuffle-seed", "3"},
       {{"TEST_SHUFFLE", "0"}, {"TEST_SHUFFLE_SEED", "nonsense"}},
       true,
       3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A copy, since the row is const; each row gets the variable that the gate needs.
    Env admitted = row.env;
    admitted.emplace("TEST_ALLOW_UNSTABLE", "1");
    // Admission is put in front here, so the rows list only what they are about.
    Args args{"-Zunstable-options"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunnerOptions options = options_of(parse(args, admitted));
    EXPECT_EQ(options.shuffle, row.shuffle);
    EXPECT_EQ(options.shuffle_seed, row.seed);
  }
}

// Malformed variables must come back as a stop of the runner, not as a usage error.
TEST(ParseCommandLine, MalformedVariablesStopTheRunner) {
  Env env = unstable;
  env.emplace("TEST_SHUFFLE_SEED", "-1");
  EXPECT_EQ(parse({"-Zunstable-options"}, env).outcome,
            ParseOutcome(RunnerAbort{"TEST_SHUFFLE_SEED is `-1`, should be a number."}));

  // The bad seed stays in the environment, so two variables are now malformed. The stop must name
  // the time limit, because the limits are read before the seed.
  env.emplace("TEST_TIME_UNIT", "fast");
  const Parsed parsed = parse({"-Zunstable-options", "--report-time"}, env);
  ASSERT_TRUE(std::holds_alternative<RunnerAbort>(parsed.outcome));
  // Looks only for the variable's name and leaves the rest of the wording open.
  EXPECT_NE(std::get<RunnerAbort>(parsed.outcome).message.find("TEST_TIME_UNIT"),
            std::string::npos);
}

// Both options read the same limits and differ in `enforce`: --report-time only reports,
// --ensure-time enforces. From "10,20" the first number becomes the warning limit of 10
// milliseconds.
TEST(ParseCommandLine, TimeOptionsReadTheLimits) {
  const Env env{{"TEST_ALLOW_UNSTABLE", "1"}, {"TEST_TIME_UNIT", "10,20"}};
  const RunnerOptions reported = options_of(parse({"-Zunstable-options", "--report-time"}, env));
  // Fatal, because the checks below dereference the optional.
  ASSERT_TRUE(reported.timing);
  EXPECT_FALSE(reported.timing->enforce);
  EXPECT_EQ(reported.timing->unit.warn, std::chrono::milliseconds(10));
  const RunnerOptions ensured = options_of(parse({"-Zunstable-options", "--ensure-time"}, env));
  ASSERT_TRUE(ensured.timing);
  EXPECT_TRUE(ensured.timing->enforce);
}

TEST(ParseCommandLine, LogfileWarnsOnlyWhenEverythingElsePassed) {
  // The three escaped bytes are the UTF-8 form of the euro sign.
  Parsed parsed = parse({"--logfile", "out \xe2\x82\xac.log", "--list"});
  // The expected path is built from a UTF-8 literal, so the check also holds where the system's
  // narrow encoding is another one.
  EXPECT_EQ(options_of(parsed).logfile, std::filesystem::path(u8"out \u20ac.log"));
  EXPECT_EQ(parsed.err, std::vector<std::string>{"warning: `--logfile` is deprecated"});

  // The logfile itself is fine, but a later check fails; the warning must then be absent, so that
  // the error stands alone.
  parsed = parse({"--logfile=x", "--test-threads", "0"});
  EXPECT_EQ(parsed.outcome, ParseOutcome(UsageError{"argument for --test-threads must not be 0"}));
  EXPECT_TRUE(parsed.err.empty());
}

}  // namespace
}  // namespace runner
