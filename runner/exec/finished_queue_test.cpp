#include "runner/exec/finished_queue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

FinishedTest finished(std::size_t id) {
  return FinishedTest{id, TestDescriptor{}, TestOutcome::passed(), std::nullopt, {}};
}

// A result can come before pop looks or only after it has gone to sleep; either way it is
// taken, in the order of hand-in.
TEST(FinishedQueue, TakesResultsThatComeBeforeOrWhileItSleeps) {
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

// Pop takes what has come in one go and hands it out before anything newer; a wake given
// meanwhile ends only the wait that finds nothing.
TEST(FinishedQueue, KeepsTheOrderOfHandInAcrossTakes) {
  FinishedQueue queue;
  queue.push(finished(1));
  queue.push(finished(2));
  std::vector<std::size_t> popped;
  popped.push_back(queue.pop(std::nullopt)->test.id);
  queue.push(finished(3));
  queue.wake();
  while (const std::optional<HandedIn> next = queue.pop(std::nullopt)) {
    popped.push_back(next->test.id);
  }
  EXPECT_EQ(popped, (std::vector<std::size_t>{1, 2, 3}));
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
