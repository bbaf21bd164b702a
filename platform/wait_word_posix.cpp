#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>  // NOLINT(modernize-deprecated-headers): timespec is POSIX
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/wait_word.hpp"

namespace platform {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the kernel waits on the counter's own four bytes");

long futex(const std::atomic<std::uint32_t>& word, int operation, std::uint32_t value,
           const timespec* deadline) {
  // The futex reads the word and never writes it.
  return ::syscall(SYS_futex, const_cast<std::atomic<std::uint32_t>*>(&word), operation, value,
                   deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

void WaitWord::ring() noexcept {
  m_count.fetch_add(1, std::memory_order_release);
  static_cast<void>(futex(m_count, FUTEX_WAKE_PRIVATE, 1, nullptr));
}

bool WaitWord::wait_until(
    std::uint32_t seen,
    std::optional<std::chrono::steady_clock::time_point> deadline) const noexcept {
  using namespace std::chrono;
  timespec until{};
  if (deadline) {
    // steady_clock is CLOCK_MONOTONIC, the clock of a bitset wait without FUTEX_CLOCK_REALTIME,
    // whose deadline is absolute.
    const nanoseconds since = deadline->time_since_epoch();
    if (since.count() <= 0) {
      return false;
    }
    until.tv_sec = static_cast<time_t>(duration_cast<seconds>(since).count());
    until.tv_nsec = static_cast<long>((since % seconds(1)).count());
  }
  const long rc = futex(m_count, FUTEX_WAIT_BITSET_PRIVATE, seen, deadline ? &until : nullptr);
  return !(rc != 0 && errno == ETIMEDOUT);
}

}  // namespace platform
