/*
 * Checks which source a run's shuffle seed comes from, using fixed clocks so that the results do
 * not depend on the machine's time.
 */
#include "runner/plan/shuffle_seed.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

using namespace std::chrono_literals;

TEST(ShuffleSeed, GivenSeedWinsThenClockThenNone) {
  const WallClock clock = [] { return std::chrono::system_clock::time_point(1234567890123ns); };
  using Seed = std::optional<std::uint64_t>;
  RunnerOptions options;
  EXPECT_EQ(std::get<Seed>(choose_shuffle_seed(options, clock)), std::nullopt);
  options.shuffle = true;
  EXPECT_EQ(std::get<Seed>(choose_shuffle_seed(options, clock)), Seed(1234567890123));
  // Shuffling is off again, so the 5 below shows that a given seed is used without it.
  options.shuffle = false;
  options.shuffle_seed = 5;
  EXPECT_EQ(std::get<Seed>(choose_shuffle_seed(options, clock)), Seed(5));
}

TEST(ShuffleSeed, ClockBefore1970Stops) {
  RunnerOptions options;
  options.shuffle = true;
  // One second before the epoch is a negative count, which has to stop the run.
  const auto outcome =
      choose_shuffle_seed(options, [] { return std::chrono::system_clock::time_point(-1s); });
  ASSERT_TRUE(std::holds_alternative<RunnerAbort>(outcome));
  EXPECT_TRUE(std::get<RunnerAbort>(outcome).message.starts_with("Failed to get system time"));
}

}  // namespace
}  // namespace runner
