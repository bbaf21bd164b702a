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
  const auto has_news = [this] { return !m_results.empty() || m_woken; };
  if (deadline) {
    if (!m_ready.wait_until(lock, *deadline, has_news)) {
      return std::nullopt;
    }
  } else {
    m_ready.wait(lock, has_news);
  }
  if (m_results.empty()) {
    m_woken = false;
    return std::nullopt;
  }
  FinishedTest test = std::move(m_results.front());
  m_results.pop_front();
  return test;
}

void FinishedQueue::wake() {
  {
    std::lock_guard lock(m_mutex);
    m_woken = true;
  }
  m_ready.notify_one();
}

}  // namespace runner
