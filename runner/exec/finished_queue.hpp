#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/wait_word.hpp"
#include "runner/core/finished_test.hpp"

namespace runner {

// A finished test as its worker hands it in. `thread_aborted` is set when the worker's thread
// ends by an exception right after handing in (a stand-in result, see the scheduler), so the
// coordinator knows it before the thread has ended.
struct HandedIn {
  FinishedTest test;
  bool thread_aborted = false;
};

// First-in, first-out hand-over of finished tests from the workers to the coordinator, which is
// the only thread that pops. Pushing never blocks or fails; after a fail-fast stop it stays open
// for abandoned workers.
class FinishedQueue {
 public:
  void push(FinishedTest test, bool thread_aborted = false);

  // The oldest result, waiting for one until `deadline` (without bound when absent); nothing
  // when the deadline passed first, or when wake was called since the last empty-handed pop.
  std::optional<HandedIn> pop(std::optional<std::chrono::steady_clock::time_point> deadline);

  // Makes the waiting (or the next) pop return, with or without a result.
  void wake();

 private:
  // Rings the bell when pop sleeps on it; called with the mutex held, rings after the unlock.
  void notify(std::unique_lock<std::mutex>& lock);

  std::mutex m_mutex;
  // Handed in and not yet taken. Pop takes them all at once into `m_taken`, which only the
  // popping thread touches: the two swap their storage, so after the first few results neither
  // push nor pop allocates.
  std::vector<HandedIn> m_results;
  std::vector<HandedIn> m_taken;
  std::size_t m_next_taken = 0;
  bool m_woken = false;
  // Set by a pop about to sleep on the bell, so that a push rings it only then: a worker whose
  // result waits for a busy coordinator makes no call into the kernel.
  bool m_sleeping = false;
  platform::WaitWord m_bell;
};

}  // namespace runner
