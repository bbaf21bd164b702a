#include <windows.h>

#include <algorithm>

#include "platform/wait_word.hpp"

namespace platform {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the system waits on the counter's own four bytes");

void WaitWord::ring() noexcept {
  m_count.fetch_add(1, std::memory_order_release);
  WakeByAddressSingle(&m_count);
}

bool WaitWord::wait_until(
    std::uint32_t seen,
    std::optional<std::chrono::steady_clock::time_point> deadline) const noexcept {
  using namespace std::chrono;
  DWORD timeout = INFINITE;
  if (deadline) {
    const steady_clock::duration left = *deadline - steady_clock::now();
    if (left <= steady_clock::duration::zero()) {
      return false;
    }
    // Rounded up, so the wait never ends before the deadline; a very long wait wakes once early
    // and is waited again.
    const auto millis = duration_cast<milliseconds>(left + milliseconds(1) - nanoseconds(1));
    timeout = static_cast<DWORD>(std::min<milliseconds::rep>(millis.count(), INFINITE - 1));
  }
  // WaitOnAddress compares and sleeps on the counter itself, and never writes it.
  auto* address = const_cast<std::atomic<std::uint32_t>*>(&m_count);
  if (!WaitOnAddress(address, &seen, sizeof seen, timeout) && GetLastError() == ERROR_TIMEOUT) {
    return steady_clock::now() < *deadline;
  }
  return true;
}

}  // namespace platform
