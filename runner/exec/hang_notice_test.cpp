/*
 * Pins down when the hang notice falls due for a given run limit, and the exact text it prints
 * with tests running and with none.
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
  // The later of the two times wins: for 10 s, 90% gives 9 s and five seconds less gives 5 s, so 9
  // s; at 50 s both give 45 s.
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

TEST(HangNotice, NamesEachRunningTestWithItsTimeAndTools) {
  // Times are cut to tenths, not rounded: 54987 ms prints as 54.9 and 99 ms as 0.0.
  const std::vector<RunningFor> running = {
      {"slow",
       milliseconds(54987),
       {{"vesk --wait 'a b'", 4242, milliseconds(54900)}, {"sleep 60", 7, milliseconds(99)}}},
      {"quick", milliseconds(40), {}}};
  EXPECT_EQ(hang_notice_line(60, running),
            "note: TEST_TIMEOUT of 60 s nearly reached; tests still running: slow (54.9 s; "
            "running `vesk --wait 'a b'` pid 4242 for 54.9 s; running `sleep 60` pid 7 for "
            "0.0 s), quick (0.0 s; running no tool)\n");
  EXPECT_EQ(hang_notice_line(5, {}),
            "note: TEST_TIMEOUT of 5 s nearly reached; no test is running\n");
}

}  // namespace
}  // namespace runner
