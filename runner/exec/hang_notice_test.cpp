/*
 * Checks the notice's due time and its exact text with fixed durations, so no test here waits or
 * reads a clock.
 */
#include "runner/exec/hang_notice.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace runner {
namespace {

using std::chrono::milliseconds;

TEST(HangNotice, FiveSecondsBeforeTheLimitOrAtNinetyPercent) {
  struct Row {
    std::uint64_t seconds;
    milliseconds delay;
  };
  // At 50 s both rules give 45000 ms; the rows below it take ninety percent, those above it five
  // seconds before.
  const Row rows[] = {{1, milliseconds(900)},
                      {10, milliseconds(9000)},
                      {50, milliseconds(45000)},
                      {60, milliseconds(55000)},
                      {300, milliseconds(295000)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(hang_notice_delay(row.seconds), row.delay);
  }
}

TEST(HangNotice, NamesEachRunningTestWithItsTime) {
  // Both times show the cut to tenths: 54987 ms would round to 55.0, and 40 ms is less than one
  // tenth.
  const std::vector<RunningFor> running = {{"slow", milliseconds(54987)},
                                           {"quick", milliseconds(40)}};
  EXPECT_EQ(hang_notice_line(60, running),
            "note: TEST_TIMEOUT of 60 s nearly reached; tests still running: slow (54.9 s), "
            "quick (0.0 s)\n");
  EXPECT_EQ(hang_notice_line(5, {}),
            "note: TEST_TIMEOUT of 5 s nearly reached; no test is running\n");
}

}  // namespace
}  // namespace runner
