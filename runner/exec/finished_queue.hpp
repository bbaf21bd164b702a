#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "runner/core/finished_test.hpp"

namespace runner {

// A finished test as its worker hands it in. `thread_aborted` is set when the worker's thread
// ends by an exception right after handing in (a stand-in result, see the scheduler), so the
// coordinator knows it before the thread has ended.
struct HandedIn {
  FinishedTest test;
  bool thread_aborted = false;
};

// First-in, first-out hand-over of finished tests from the workers to the coordinator. Pushing
// never blocks or fails; after a fail-fast stop it stays open for abandoned workers.
class FinishedQueue {
 public:
  void push(FinishedTest test, bool thread_aborted = false);

  // The oldest result, waiting for one until `deadline` (without bound when absent); nothing
  // when the deadline passed first, or when wake was called since the last empty-handed pop.
  // On a machine with more than one processor the wait spins for a few microseconds before it
  // sleeps: a short test's result comes sooner than a sleeping thread wakes.
  std::optional<HandedIn> pop(std::optional<std::chrono::steady_clock::time_point> deadline);

  // Makes the waiting (or the next) pop return, with or without a result.
  void wake();

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<HandedIn> m_results;
  bool m_woken = false;
  // Whether a result or a wake waits for pop; written under the mutex, read by a spinning pop.
  std::atomic<bool> m_has_news{false};
};

}  // namespace runner
