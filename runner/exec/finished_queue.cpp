#include "runner/exec/finished_queue.hpp"

namespace runner {

void FinishedQueue::push(FinishedTest test, bool thread_aborted) {
  {
    std::lock_guard lock(m_mutex);
    m_results.push_back(HandedIn{std::move(test), thread_aborted});
  }
  m_ready.notify_one();
}

std::optional<HandedIn> FinishedQueue::pop(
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
  HandedIn handed = std::move(m_results.front());
  m_results.pop_front();
  return handed;
}

void FinishedQueue::wake() {
  {
    std::lock_guard lock(m_mutex);
    m_woken = true;
  }
  m_ready.notify_one();
}

}  // namespace runner
