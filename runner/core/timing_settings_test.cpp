/*
 * Checks the limit comparisons with a table of execution times at the limits and one nanosecond
 * below them.
 */
#include "runner/core/timing_settings.hpp"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(TimeLimits, LimitsAreReachedAtOrAboveThemPerKind) {
  runner::TimingSettings settings;
  // The six limits all differ, so a lookup that took another kind's pair would change the result
  // of some row.
  settings.unit = {milliseconds(10), milliseconds(20)};
  settings.integration = {milliseconds(30), milliseconds(40)};
  settings.doc = {milliseconds(50), milliseconds(60)};
  struct Row {
    runner::TestKind kind;
    nanoseconds time;
    bool warn;
    bool critical;
  };
  // With unit limits of 10 ms and 20 ms, 19,999,999 ns reaches only the first and 20 ms reaches
  // both. The unspecified rows hold whatever the settings say, as their limits are constants.
  const Row rows[] = {
      {runner::TestKind::Unit, milliseconds(10) - nanoseconds(1), false, false},
      {runner::TestKind::Unit, milliseconds(10), true, false},
      {runner::TestKind::Unit, milliseconds(20) - nanoseconds(1), true, false},
      {runner::TestKind::Unit, milliseconds(20), true, true},
      {runner::TestKind::Integration, milliseconds(30) - nanoseconds(1), false, false},
      {runner::TestKind::Integration, milliseconds(40), true, true},
      {runner::TestKind::Documentation, milliseconds(50), true, false},
      {runner::TestKind::Documentation, milliseconds(60), true, true},
      {runner::TestKind::Unspecified, std::chrono::seconds(60) - nanoseconds(1), false, false},
      {runner::TestKind::Unspecified, std::chrono::seconds(60), true, false},
      {runner::TestKind::Unspecified, std::chrono::seconds(120), true, true},
  };
  for (const Row& row : rows) {
    // Names the failing row by its kind's number and its time in nanoseconds.
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.kind) << " " << row.time.count());
    runner::TestDescriptor test;
    test.kind = row.kind;
    EXPECT_EQ(runner::reaches_warn(settings, test, row.time), row.warn);
    EXPECT_EQ(runner::reaches_critical(settings, test, row.time), row.critical);
  }
}

}  // namespace
