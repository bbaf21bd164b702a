/*
 * Lets many workers hand results to one popping thread, which takes them in batches under the
 * mutex and sleeps on the bell outside it.
 */
#include "runner/exec/finished_queue.hpp"

#include <utility>

namespace runner {

void FinishedQueue::push(FinishedTest test, bool thread_aborted) {
  std::unique_lock lock(m_mutex);
  m_results.push_back(HandedIn{std::move(test), thread_aborted});
  notify(lock);
}

void FinishedQueue::wake() {
  std::unique_lock lock(m_mutex);
  m_woken = true;
  notify(lock);
}

void FinishedQueue::notify(std::unique_lock<std::mutex>& lock) {
  // Clearing the flag here lets just the first of several pushes during one sleep ring.
  if (!std::exchange(m_sleeping, false)) {
    return;
  }
  lock.unlock();
  m_bell.ring();
}

std::optional<HandedIn> FinishedQueue::pop(
    std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (m_next_taken < m_taken.size()) {
    return std::move(m_taken[m_next_taken++]);
  }
  m_taken.clear();
  m_next_taken = 0;
  for (bool waiting = true;;) {
    std::uint32_t seen = 0;
    {
      const std::lock_guard lock(m_mutex);
      m_sleeping = false;
      if (!m_results.empty()) {
        m_taken.swap(m_results);
        // The first result leaves right away, so the next pop starts at the second.
        m_next_taken = 1;
        return std::move(m_taken.front());
      }
      // Results are looked for once more after a timeout, so one arriving at the deadline is not
      // left behind.
      if (std::exchange(m_woken, false) || !waiting) {
        return std::nullopt;
      }
      // Read under the lock, so a push after it rings a bell that has moved on from `seen`.
      m_sleeping = true;
      seen = m_bell.load();
    }
    waiting = m_bell.wait_until(seen, deadline);
  }
}

}  // namespace runner
