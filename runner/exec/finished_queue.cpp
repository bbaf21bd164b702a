#include "runner/exec/finished_queue.hpp"

#include <thread>
#include <utility>

#include "platform/thread.hpp"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// How long pop spins before it sleeps: longer than a short test's result takes to come from a
// worker that has just started, short enough to waste nothing that matters while a long test
// runs.
constexpr std::chrono::microseconds spin_limit{20};

// With one processor a spin only keeps the worker it waits for from running.
bool spinning_helps() {
  static const bool helps = std::thread::hardware_concurrency() > 1;
  return helps;
}

}  // namespace

void FinishedQueue::push(FinishedTest test, bool thread_aborted) {
  {
    std::lock_guard lock(m_mutex);
    m_results.push_back(HandedIn{std::move(test), thread_aborted});
    m_has_news.store(true, std::memory_order_release);
  }
  m_ready.notify_one();
}

std::optional<HandedIn> FinishedQueue::pop(std::optional<Clock::time_point> deadline) {
  if (spinning_helps() && !m_has_news.load(std::memory_order_acquire)) {
    Clock::time_point until = Clock::now() + spin_limit;
    if (deadline && *deadline < until) {
      until = *deadline;
    }
    while (!m_has_news.load(std::memory_order_acquire) && Clock::now() < until) {
      platform::spin_pause();
    }
  }
  std::unique_lock lock(m_mutex);
  const auto has_news = [this] { return !m_results.empty() || m_woken; };
  if (deadline) {
    if (!m_ready.wait_until(lock, *deadline, has_news)) {
      return std::nullopt;
    }
  } else {
    m_ready.wait(lock, has_news);
  }
  std::optional<HandedIn> handed;
  if (m_results.empty()) {
    m_woken = false;
  } else {
    handed.emplace(std::move(m_results.front()));
    m_results.pop_front();
  }
  m_has_news.store(!m_results.empty() || m_woken, std::memory_order_relaxed);
  return handed;
}

void FinishedQueue::wake() {
  {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_has_news.store(true, std::memory_order_release);
  }
  m_ready.notify_one();
}

}  // namespace runner
