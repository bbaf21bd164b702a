#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <variant>

namespace platform {

// A thread with a chosen stack size and an OS-visible name; on POSIX it also has an alternate
// signal stack for the crash handler all its life, so that a crash note on it makes none.
// Move-only; the destructor joins a thread that is still joinable, so a running thread is never
// destroyed.
class Thread {
 public:
  struct State;

  Thread() = default;
  explicit Thread(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();

  bool joinable() const { return m_state != nullptr; }
  // Waits for the thread to end. Returns true when its body ended by an exception (which the
  // thread entry caught, so it never escapes a thread function).
  bool join();
  // Lets the thread run on unowned. Only for tests abandoned by a fail-fast stop, right before
  // the process ends without waiting for them.
  void abandon();

 private:
  std::shared_ptr<State> m_state;
};

// Starts `body` on a new thread with `stack_size` bytes of stack, naming the OS thread after
// `name` (shortened where the platform limits names). Returns the OS error when the thread cannot
// be created; is_would_block tells the transient kind apart.
std::variant<Thread, std::error_code> start_thread(std::string_view name, std::size_t stack_size,
                                                   std::function<void()> body);

// True for the error by which the OS says a thread cannot be created right now.
bool is_would_block(const std::error_code& error);

// The operating system's numeric identifier of the calling thread.
std::uint64_t current_thread_id();

// A number that tells the calling thread from every other thread alive at the same time,
// cheaper than current_thread_id (no call into the kernel) and async-signal-safe; not the
// operating system's identifier, and it may be reused once the thread has ended.
std::uint64_t current_thread_key() noexcept;

// `name` cut to at most `max_bytes` bytes without splitting a UTF-8 sequence.
std::string_view shorten_thread_name(std::string_view name, std::size_t max_bytes);

}  // namespace platform
