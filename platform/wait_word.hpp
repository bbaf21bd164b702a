#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

// A counter that one thread sleeps on until another moves it: the operating system's wait on an
// address (a futex, WaitOnAddress), with no lock of its own. A wait costs one call into the
// kernel and a wake one more, where a condition variable's wait and wake cost three. Callers
// keep their own state under their own lock, and ring only when a waiter may be asleep.
class WaitWord {
 public:
  // The current count, for a later wait_until.
  std::uint32_t load() const noexcept { return m_count.load(std::memory_order_acquire); }

  // Moves the count on and wakes one thread that waits on it, if any.
  void ring() noexcept;

  // Sleeps while the count is still `seen`, until ring or `deadline` (without bound when
  // absent). May return early for no reason: callers check their own state again. False once
  // the deadline has passed.
  bool wait_until(std::uint32_t seen,
                  std::optional<std::chrono::steady_clock::time_point> deadline) const noexcept;

 private:
  std::atomic<std::uint32_t> m_count{0};
};

}  // namespace platform
