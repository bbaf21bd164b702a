#include "runner/exec/finished_queue.hpp"

namespace runner {

void FinishedQueue::push(FinishedTest test) {
  {
    std::lock_guard lock(m_mutex);
    m_results.push_back(std::move(test));
  }
  m_ready.notify_one();
}

std::optional<FinishedTest> FinishedQueue::pop(
    std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(m_mutex);
  const auto has_result = [this] { return !m_results.empty(); };
  if (deadline) {
    if (!m_ready.wait_until(lock, *deadline, has_result)) {
      return std::nullopt;
    }
  } else {
    m_ready.wait(lock, has_result);
  }
  FinishedTest test = std::move(m_results.front());
  m_results.pop_front();
  return test;
}

}  // namespace runner
