#include "runner/exec/run_interrupt.hpp"

#include <utility>

namespace runner {

bool RunInterrupt::request(platform::StopSignal signal) {
  std::lock_guard lock(m_mutex);
  if (m_signal || m_sealed) {
    return false;
  }
  m_signal = signal;
  // Called under the lock, so a coordinator that stops listening never sees a late wake-up.
  if (m_wake) {
    m_wake();
  }
  return true;
}

std::optional<platform::StopSignal> RunInterrupt::requested() const {
  std::lock_guard lock(m_mutex);
  return m_signal;
}

void RunInterrupt::listen(std::function<void()> wake) {
  std::lock_guard lock(m_mutex);
  m_wake = std::move(wake);
}

std::optional<platform::StopSignal> RunInterrupt::seal() {
  std::lock_guard lock(m_mutex);
  m_sealed = true;
  return m_signal;
}

}  // namespace runner
