/*
 * Checks how a test's raw result becomes its outcome and how texts are quoted in failure messages.
 * Small builders make a descriptor and timing settings, and tables of rows feed them through
 * classify, comparing the outcome's kind and message. Separate tests cover the step before it,
 * which turns an entry's return value into a RunResult, the step after it, where a late abort may
 * overturn a pass, and quoted_text by itself. The tests share no state, so their order does not
 * matter.
 */
#include "runner/exec/classify.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runner/exec/test_abort.hpp"

namespace classify_fixture {
struct Payload {};
}  // namespace classify_fixture

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using runner::AbortExpectation;
using runner::TestOutcome;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The start position 42:4 and the default path reappear in the expected "did not panic" message,
// so a change here must be made there too. An empty path makes that message drop its whole " at
// ..." part.
runner::TestDescriptor descriptor(AbortExpectation expectation,
                                  std::string_view source_path = "tests/new_alarm_intake.cpp") {
  runner::TestDescriptor test;
  test.name = "stdin_body_accepted";
  test.source_path = source_path;
  test.start_line = 42;
  test.start_col = 4;
  test.end_line = 42;
  test.end_col = 23;
  test.expectation = expectation;
  test.kind = runner::TestKind::Integration;
  return test;
}

// The limits keep the defaults of TimingSettings; the time rows below count on 1000 ms being the
// critical limit for the Integration kind that descriptor sets.
runner::TimingSettings timing(bool enforce) {
  runner::TimingSettings settings;
  settings.enforce = enforce;
  return settings;
}

TEST(Classify, JudgesResultsAgainstExpectationAndTime) {
  const AbortExpectation not_expected{};
  const AbortExpectation expected{AbortExpectation::Kind::Expected, {}};
  const AbortExpectation boom{AbortExpectation::Kind::ExpectedWithMessage, "boom"};
  const runner::RunResult success = runner::ReturnedSuccess{};
  const runner::RunResult big_boom = runner::AbortedWithText{"big boom here"};
  const runner::RunResult bang = runner::AbortedWithText{"bang"};
  // An AbortedWithValue carries just the type's name, so no exception has to be thrown to get one.
  const runner::RunResult value = runner::AbortedWithValue{"classify_fixture::Payload"};
  const std::optional<runner::TimingSettings> none;
  const std::optional<runner::TimingSettings> enforced = timing(true);
  // Settings are present but not enforced: 3000 ms then still leaves a pass alone.
  const std::optional<runner::TimingSettings> reported = timing(false);
  const std::optional<nanoseconds> no_time;
  // The critical limit is inclusive: exactly 1000 ms already exceeds it, while one nanosecond less
  // still passes.
  const std::optional<nanoseconds> at_critical = milliseconds(1000);
  const std::optional<nanoseconds> below_critical = milliseconds(1000) - nanoseconds(1);
  const std::optional<nanoseconds> long_time = milliseconds(3000);

  // Shared by the two kinds that expect an abort, since a normal return fails both in the same
  // way, with or without an expected message.
  const TestOutcome did_not_abort =
      TestOutcome::failed_with("test did not panic as expected at tests/new_alarm_intake.cpp:42:4");
  // The leading spaces are part of the text: they line up the colons of the two labels, and the
  // comparison is exact.
  const TestOutcome mismatch = TestOutcome::failed_with(
      "panic did not contain expected string\n"
      "      panic message: \"bang\"\n"
      " expected substring: \"boom\"");
  // A payload that is not text cannot be searched for the substring, so its type name is shown in
  // place of a message.
  const TestOutcome non_text = TestOutcome::failed_with(
      "expected panic with string value,\n"
      " found non-string value: `classify_fixture::Payload`\n"
      "     expected substring: \"boom\"");

  struct Row {
    const char* name;
    runner::TestDescriptor test;
    runner::RunResult result;
    std::optional<nanoseconds> exec_time;
    std::optional<runner::TimingSettings> timing;
    TestOutcome expected;
  };
  // The expectation is judged first and the time second, so time can turn a pass into a time limit
  // failure but leaves an existing failure as it was: "boom" against "bang" after 3000 ms keeps
  // its mismatch text. Containment is a plain substring search: "boom" is found in "big boom
  // here", "Boom" is not, and an empty substring is found in whatever text there is.
  const Row rows[] = {
      {"returned", descriptor(not_expected), success, no_time, none, TestOutcome::passed()},
      {"aborted with text", descriptor(not_expected), bang, no_time, none, TestOutcome::failed()},
      {"aborted with a value", descriptor(not_expected), value, no_time, none,
       TestOutcome::failed()},
      {"long abort stays failed", descriptor(not_expected), bang, long_time, enforced,
       TestOutcome::failed()},
      {"pass at the critical limit", descriptor(not_expected), success, at_critical, enforced,
       TestOutcome::time_limit_exceeded()},
      {"pass just below the limit", descriptor(not_expected), success, below_critical, enforced,
       TestOutcome::passed()},
      {"limits only reported", descriptor(not_expected), success, long_time, reported,
       TestOutcome::passed()},
      {"enforced without a time", descriptor(not_expected), success, no_time, enforced,
       TestOutcome::passed()},
      {"expected abort returned", descriptor(expected), success, no_time, none, did_not_abort},
      {"expected abort returned, no path", descriptor(expected, ""), success, no_time, none,
       TestOutcome::failed_with("test did not panic as expected")},
      {"expected abort with text", descriptor(expected), bang, no_time, none,
       TestOutcome::passed()},
      {"expected abort with a value", descriptor(expected), value, no_time, none,
       TestOutcome::passed()},
      {"expected abort too slow", descriptor(expected), bang, at_critical, enforced,
       TestOutcome::time_limit_exceeded()},
      {"message contained", descriptor(boom), big_boom, no_time, none, TestOutcome::passed()},
      {"message not contained", descriptor(boom), bang, no_time, none, mismatch},
      {"message expected, value given", descriptor(boom), value, no_time, none, non_text},
      {"message expected, returned", descriptor(boom), success, no_time, none, did_not_abort},
      {"empty message always contained",
       descriptor({AbortExpectation::Kind::ExpectedWithMessage, ""}), bang, no_time, none,
       TestOutcome::passed()},
      {"containment is case-sensitive",
       descriptor({AbortExpectation::Kind::ExpectedWithMessage, "Boom"}), big_boom, no_time, none,
       TestOutcome::failed_with("panic did not contain expected string\n"
                                "      panic message: \"big boom here\"\n"
                                " expected substring: \"Boom\"")},
      {"contained but too slow", descriptor(boom), big_boom, long_time, enforced,
       TestOutcome::time_limit_exceeded()},
      {"mismatch is never changed by time", descriptor(boom), bang, long_time, enforced, mismatch},
      {"texts are quoted", descriptor({AbortExpectation::Kind::ExpectedWithMessage, "a\\b"}),
       runner::AbortedWithText{"line\n\"q\"\tit's"}, no_time, none,
       TestOutcome::failed_with("panic did not contain expected string\n"
                                "      panic message: \"line\\n\\\"q\\\"\\tit's\"\n"
                                " expected substring: \"a\\\\b\"")},
  };
  for (const Row& row : rows) {
    // Names the row in a failure, as the expectations below are the same lines for the whole
    // table.
    SCOPED_TRACE(row.name);
    const TestOutcome outcome = runner::classify(row.test, row.result, row.exec_time, row.timing);
    // Kind and message are compared apart, so a failure tells which of the two differs.
    EXPECT_EQ(outcome.kind, row.expected.kind);
    EXPECT_EQ(outcome.message, row.expected.message);
  }
}

// An abort after the hand-in overturns a pass alone; a test that already failed, ran out of time
// or was ignored keeps its first verdict, message included.
TEST(Classify, LateAbortFailsOnlyAPass) {
  struct Row {
    TestOutcome before;
    bool thread_aborted;
    TestOutcome expected;
  };
  const TestOutcome late = TestOutcome::failed_with("panicked after reporting success");
  const Row rows[] = {
      {TestOutcome::passed(), true, late},
      {TestOutcome::passed(), false, TestOutcome::passed()},
      {TestOutcome::failed(), true, TestOutcome::failed()},
      {TestOutcome::failed_with("x"), true, TestOutcome::failed_with("x")},
      {TestOutcome::time_limit_exceeded(), true, TestOutcome::time_limit_exceeded()},
      {TestOutcome::ignored(), true, TestOutcome::ignored()},
  };
  for (const Row& row : rows) {
    // These rows have no name, so the trace is built from the kind's number and the flag, which
    // testing::Message prints as true or false.
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.before.kind) << row.thread_aborted);
    EXPECT_EQ(runner::apply_late_abort(row.before, row.thread_aborted), row.expected);
  }
}

TEST(RunResult, FromReturn) {
  // An empty TestResult means success and a text means failure. The expected side is wrapped in
  // RunResult so that both sides are the same variant type.
  EXPECT_EQ(runner::run_result_from_return(std::nullopt),
            runner::RunResult(runner::ReturnedSuccess{}));
  EXPECT_EQ(runner::run_result_from_return("why"),
            runner::RunResult(runner::AbortedWithText{"why"}));
}

TEST(QuotedText, EscapesWhatCannotBePrinted) {
  struct Row {
    const char* name;
    // A view rather than a C string, because one row holds a NUL byte; its sv suffix keeps the
    // length that a conversion from const char* would cut at that byte.
    std::string_view text;
    std::string_view expected;
  };
  const Row rows[] = {
      {"empty", "", R"("")"},
      {"single quote kept", "it's", R"("it's")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"named escapes", "\n\r\t\0"sv, R"("\n\r\t\0")"},
      {"other controls", "\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"C1 control", "\xc2\x85", R"("\u{85}")"},
      {"printable non-ASCII", "h\xc3\xa9llo \xe2\x9c\x93 \xf0\x9d\x84\x9e \xc2\xa0",
       "\"h\xc3\xa9llo \xe2\x9c\x93 \xf0\x9d\x84\x9e \xc2\xa0\""},
      {"format characters", "\xe2\x80\x8b\xef\xbb\xbf\xe2\x80\xae",
       R"("\u{200b}\u{feff}\u{202e}")"},
      {"line separator", "\xe2\x80\xa8", R"("\u{2028}")"},
      {"noncharacters", "\xef\xbf\xbf\xef\xb7\x90\xf4\x8f\xbf\xbf",
       R"("\u{ffff}\u{fdd0}\u{10ffff}")"},
      {"private use", "\xee\x80\x80", R"("\u{e000}")"},
      {"invalid UTF-8 shown as replacement",
       "a\xff"
       "b",
       "\"a\xef\xbf\xbd"
       "b\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(runner::quoted_text(row.text), row.expected);
  }
}

}  // namespace
