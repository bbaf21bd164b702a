/*
 * Keeps the first stop request that arrives before the latch is sealed and wakes the listener for
 * it; m_mutex guards the state, while an atomic flag lets requested() skip the lock.
 */
#include "runner/exec/stop_latch.hpp"

#include <utility>

namespace runner {

bool StopLatch::request(platform::StopRequest signal) {
  std::lock_guard lock(m_mutex);
  if (m_signal || m_sealed) {
    return false;
  }
  m_signal = signal;
  // Set after m_signal, so a reader that sees the flag and then takes the lock finds a signal
  // there.
  m_has_signal.store(true, std::memory_order_release);
  // Called under the lock, so a coordinator that stops listening never sees a late wake-up.
  if (m_wake) {
    m_wake();
  }
  return true;
}

std::optional<platform::StopRequest> StopLatch::requested() const {
  if (!m_has_signal.load(std::memory_order_acquire)) {
    return std::nullopt;
  }
  std::lock_guard lock(m_mutex);
  return m_signal;
}

void StopLatch::listen(std::function<void()> wake) {
  std::lock_guard lock(m_mutex);
  m_wake = std::move(wake);
}

std::optional<platform::StopRequest> StopLatch::seal() {
  std::lock_guard lock(m_mutex);
  m_sealed = true;
  return m_signal;
}

StoppedRun stopped_run(const platform::StopRequest& request, std::vector<TestDescriptor> running) {
  return StoppedRun{request.number, request.name, std::move(running)};
}

}  // namespace runner
