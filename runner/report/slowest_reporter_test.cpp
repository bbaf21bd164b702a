/*
 * Checks the list of slowest tests against a clock that moves only when the test says so, which
 * makes the times exact. One helper plays a fixed run with a JSON report in the console's place
 * and returns only the slowest part; the single test compares it for both forms, two counts and a
 * stopped run.
 */
#include "runner/report/slowest_reporter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "runner/report/json_reporter.hpp"
#include "testing/recorded_writes.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;

TestDescriptor named(std::string_view name) {
  TestDescriptor test;
  test.name = name;
  return test;
}

// Three tests overlapping on a clock the test moves: fast (1 ms), slow (250 ms) and even (1 ms,
// after fast by name), one ignored; then the run's end, or its stop. Returns what the slowest
// lines add after the console's JSON lines.
std::string slowest_of_a_run(std::size_t count, SlowestForm form, bool stopped) {
  test_support::RecordedWrites console;
  test_support::RecordedWrites slowest;
  // Captured by reference in the clock below, so each later addition is what the reporter reads
  // next.
  std::chrono::steady_clock::time_point now{};
  SlowestReporter report(std::make_unique<JsonReporter>(console.writer(), false), slowest.writer(),
                         count, form, [&now] { return now; });
  const TestDescriptor slow = named("slow");
  const TestDescriptor fast = named("fast");
  const TestDescriptor even = named("even");
  const TestDescriptor skipped = named("skipped");
  EXPECT_FALSE(report.run_started(4, std::nullopt));
  EXPECT_FALSE(report.test_started(slow));
  EXPECT_FALSE(report.test_started(fast));
  now += 1ms;
  // No execution time is passed, so the times in the result can come only from the clock.
  EXPECT_FALSE(report.test_finished(fast, TestOutcome::passed(), std::nullopt, "", {}));
  EXPECT_FALSE(report.test_started(skipped));
  EXPECT_FALSE(report.test_started(even));
  now += 1ms;
  // Started at 1 ms and ended at 2 ms, this test would tie with the others at 1 ms; its outcome
  // alone keeps it out.
  EXPECT_FALSE(report.test_finished(skipped, TestOutcome::ignored(), std::nullopt, "", {}));
  EXPECT_FALSE(report.test_finished(even, TestOutcome::passed(), std::nullopt, "", {}));
  // slow started at 0 and now ends at 1 + 1 + 248 = 250 ms, spanning the other tests.
  now += 248ms;
  EXPECT_FALSE(report.test_finished(slow, TestOutcome::failed(), std::nullopt, "", {}));
  if (stopped) {
    EXPECT_FALSE(report.run_stopped({}, {2, "SIGINT", {}}));
  } else {
    EXPECT_FALSE(report.run_finished({}));
  }
  // The console's report comes whole first.
  EXPECT_FALSE(console.writes.empty());
  return slowest.joined();
}

TEST(SlowestReporter, NamesTheSlowestAfterTheSummarySlowestFirst) {
  // Two of three measured tests fit. even and fast tie at 1 ms, and even takes the place by name
  // although fast finished first.
  EXPECT_EQ(slowest_of_a_run(2, SlowestForm::Text, false),
            "slowest tests:\n"
            "    <0.250s> slow\n"
            "    <0.001s> even\n"
            "\n");
  // A count above the number of measured tests lists them all, still without the ignored one.
  EXPECT_EQ(slowest_of_a_run(5, SlowestForm::Text, false),
            "slowest tests:\n"
            "    <0.250s> slow\n"
            "    <0.001s> even\n"
            "    <0.001s> fast\n"
            "\n");
  EXPECT_EQ(slowest_of_a_run(2, SlowestForm::Json, false),
            R"({ "type": "suite", "event": "slowest", "tests": [ )"
            R"({ "name": "slow", "exec_time": 0.25 }, { "name": "even", "exec_time": 0.001 } ] })"
            "\n");
  // A stopped run writes nothing at all, not even the heading.
  EXPECT_EQ(slowest_of_a_run(2, SlowestForm::Text, true), "");
}

}  // namespace
}  // namespace runner
