#include "runner/exec/finished_queue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

FinishedTest finished(std::size_t id) {
  return FinishedTest{id, TestDescriptor{}, TestOutcome::passed(), std::nullopt, {}};
}

// A result can come while pop still spins or only after it has gone to sleep; either way it is
// taken, in the order of hand-in.
TEST(FinishedQueue, TakesResultsThatComeWhileSpinningOrAsleep) {
  for (const milliseconds delay : {milliseconds(0), milliseconds(20)}) {
    FinishedQueue queue;
    std::thread worker([&] {
      std::this_thread::sleep_for(delay);
      queue.push(finished(1));
      queue.push(finished(2), true);
    });
    const std::optional<HandedIn> first = queue.pop(std::nullopt);
    const std::optional<HandedIn> second = queue.pop(Clock::now() + std::chrono::seconds(10));
    worker.join();
    ASSERT_TRUE(first && second) << delay.count();
    EXPECT_EQ(first->test.id, 1u);
    EXPECT_FALSE(first->thread_aborted);
    EXPECT_EQ(second->test.id, 2u);
    EXPECT_TRUE(second->thread_aborted);
  }
}

TEST(FinishedQueue, AWakeEndsOneWaitEmptyHanded) {
  FinishedQueue queue;
  std::thread waker([&] {
    std::this_thread::sleep_for(milliseconds(20));
    queue.wake();
  });
  EXPECT_FALSE(queue.pop(std::nullopt));
  waker.join();
  // A wake given before the wait ends it too, once; then results come again.
  queue.wake();
  EXPECT_FALSE(queue.pop(std::nullopt));
  queue.push(finished(3));
  const std::optional<HandedIn> after_wake = queue.pop(std::nullopt);
  ASSERT_TRUE(after_wake);
  EXPECT_EQ(after_wake->test.id, 3u);
}

TEST(FinishedQueue, ADeadlineThatPassesEndsTheWait) {
  FinishedQueue queue;
  EXPECT_FALSE(queue.pop(Clock::now() - milliseconds(1)));
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(queue.pop(start + milliseconds(10)));
  EXPECT_GE(Clock::now() - start, milliseconds(10));
}

}  // namespace
}  // namespace runner
