/*
 * Runs read_timing_settings against small tables that stand for the environment. One table of rows
 * covers malformed variables and the exact stop message of each, another covers the limits that
 * valid or unset variables lead to. A last test uses a reader that records the names it is asked
 * for, because the order of reading and the early end cannot be seen in the returned value.
 */
#include "runner/plan/time_limits.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "testing/env_table.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using Env = test_support::EnvTable;

// Gives the stop's message, or a text that equals none of the expected ones, so that a reading
// which succeeds by mistake shows up as an ordinary mismatch in the table.
std::string stop_message(const Env& env) {
  const auto result = runner::read_timing_settings(true, test_support::env_table(env));
  if (const auto* stop = std::get_if<runner::RunnerAbort>(&result)) {
    return stop->message;
  }
  return "(no stop)";
}

// Rows append the refused half exactly as it was written, blanks included: " 5,10" must be
// reported as " 5".
const std::string not_a_number_unit =
    "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got ";
const std::string order_message =
    "Test execution warn time should be less or equal to the critical time";

TEST(ReadTimingSettings, MalformedVariablesStopWithTheirMessage) {
  struct Row {
    const char* name;
    Env env;
    std::string expected;
  };
  // An empty value counts as set: it has no comma, so its message ends right after "but got ".
  // 18446744073709551616 is 2^64, one more than the parser accepts. In "order compared in full"
  // both values lie past what nanoseconds hold and would convert to the same duration, so the row
  // passes only if they are compared as milliseconds. The last two rows hold several bad variables
  // and expect the message of the one read first.
  const Row rows[] = {
      {"no comma",
       {{"TEST_TIME_UNIT", "50"}},
       "Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got "
       "50"},
      {"empty value",
       {{"TEST_TIME_DOCTEST", ""}},
       "Duration variable TEST_TIME_DOCTEST expected to have 2 numbers separated by comma, but "
       "got "},
      {"warn not a number", {{"TEST_TIME_UNIT", "5x,100"}}, not_a_number_unit + "5x"},
      {"critical holds the later commas", {{"TEST_TIME_UNIT", "1,2,3"}}, not_a_number_unit + "2,3"},
      {"leading space", {{"TEST_TIME_UNIT", " 5,10"}}, not_a_number_unit + " 5"},
      {"trailing space", {{"TEST_TIME_UNIT", "5,10 "}}, not_a_number_unit + "10 "},
      {"warn checked before critical", {{"TEST_TIME_UNIT", "x,y"}}, not_a_number_unit + "x"},
      {"empty warn", {{"TEST_TIME_UNIT", ",10"}}, not_a_number_unit},
      {"lone plus", {{"TEST_TIME_UNIT", "+,10"}}, not_a_number_unit + "+"},
      {"two plus signs", {{"TEST_TIME_UNIT", "++5,10"}}, not_a_number_unit + "++5"},
      {"minus sign", {{"TEST_TIME_UNIT", "-5,10"}}, not_a_number_unit + "-5"},
      {"past 64 bits",
       {{"TEST_TIME_UNIT", "1,18446744073709551616"}},
       not_a_number_unit + "18446744073709551616"},
      {"warn above critical", {{"TEST_TIME_DOCTEST", "2000,500"}}, order_message},
      {"order compared in full",
       {{"TEST_TIME_DOCTEST", "18446744073709551615,18446744073709551614"}},
       order_message},
      {"unit reported before the others",
       {{"TEST_TIME_UNIT", "a,1"}, {"TEST_TIME_INTEGRATION", "b"}, {"TEST_TIME_DOCTEST", "2,1"}},
       not_a_number_unit + "a"},
      {"integration after a valid unit",
       {{"TEST_TIME_UNIT", "0,0"}, {"TEST_TIME_INTEGRATION", "7"}, {"TEST_TIME_DOCTEST", "2,1"}},
       "Duration variable TEST_TIME_INTEGRATION expected to have 2 numbers separated by comma, "
       "but got 7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(stop_message(row.env), row.expected);
  }
}

TEST(ReadTimingSettings, ValidVariablesReplaceTheDefaults) {
  struct Row {
    const char* name;
    Env env;
    runner::TimeLimits unit;
    runner::TimeLimits integration;
    runner::TimeLimits doc;
  };
  // What each kind is expected to have while its variable is unset.
  const runner::TimeLimits unit_default{milliseconds(50), milliseconds(100)};
  const runner::TimeLimits other_default{milliseconds(500), milliseconds(1000)};
  // Rows that set one variable also check that the other kinds keep their defaults. A leading plus
  // and leading zeros are part of a valid number, so "+5" is 5 and "007" is 7, and 0 is a valid
  // limit.
  const Row rows[] = {
      {"unset", {}, unit_default, other_default, other_default},
      {"equal limits",
       {{"TEST_TIME_UNIT", "100,100"}},
       {milliseconds(100), milliseconds(100)},
       other_default,
       other_default},
      {"plus signs and zeros",
       {{"TEST_TIME_INTEGRATION", "+5,+10"}, {"TEST_TIME_DOCTEST", "0,007"}},
       unit_default,
       {milliseconds(5), milliseconds(10)},
       {milliseconds(0), milliseconds(7)}},
      {"each variable its own kind",
       {{"TEST_TIME_UNIT", "1,2"}, {"TEST_TIME_INTEGRATION", "3,4"}, {"TEST_TIME_DOCTEST", "5,6"}},
       {milliseconds(1), milliseconds(2)},
       {milliseconds(3), milliseconds(4)},
       {milliseconds(5), milliseconds(6)}},
      // Beyond what a duration holds, a limit can never be reached.
      {"largest 64-bit value",
       {{"TEST_TIME_UNIT", "1,18446744073709551615"}},
       {milliseconds(1), nanoseconds::max()},
       other_default,
       other_default},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The flag has to come back unchanged and must not influence the limits.
    for (const bool enforce : {false, true}) {
      const auto result = runner::read_timing_settings(enforce, test_support::env_table(row.env));
      // An ASSERT leaves the test at this point, since std::get below would throw on a stop. The
      // message after << is read only when the check fails, when the variant does hold a
      // RunnerAbort.
      ASSERT_TRUE(std::holds_alternative<runner::TimingSettings>(result))
          << std::get<runner::RunnerAbort>(result).message;
      const auto& settings = std::get<runner::TimingSettings>(result);
      EXPECT_EQ(settings.enforce, enforce);
      EXPECT_EQ(settings.unit, row.unit);
      EXPECT_EQ(settings.integration, row.integration);
      EXPECT_EQ(settings.doc, row.doc);
    }
  }
}

TEST(ReadTimingSettings, ReadsTheVariablesInOrderAndStopsAtTheFirstBadOne) {
  std::vector<std::string> asked;
  // Records each name before answering. The unit variable is reported as unset, which lets the
  // reading go on to the integration one, whose "bad" has no comma and stops it.
  const platform::EnvReader env = [&asked](std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    if (name == "TEST_TIME_INTEGRATION") {
      return "bad";
    }
    return std::nullopt;
  };
  runner::read_timing_settings(false, env);
  // TEST_TIME_DOCTEST must be missing: nothing is read after the first malformed variable.
  EXPECT_EQ(asked, (std::vector<std::string>{"TEST_TIME_UNIT", "TEST_TIME_INTEGRATION"}));
}

}  // namespace
