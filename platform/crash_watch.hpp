#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace platform {

// While it lives, a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT; SIGQUIT on POSIX) or an
// unhandled Windows exception on any thread writes one line to standard error naming the signal or
// exception, the test whose thread crashed and the tests running (see CrashNote), runs the
// crash cleanups, and ends the process with the original signal or status. The calling thread
// gets a stack for the handler, so a stack overflow is named too. One per process.
class CrashWatch {
 public:
  CrashWatch();
  CrashWatch(const CrashWatch&) = delete;
  CrashWatch& operator=(const CrashWatch&) = delete;
  ~CrashWatch();

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

// Marks the calling thread as running the test `name` until dropped, for the crash line and
// running_test_names. `name` must be static storage: a crash handler reads it as it is. The
// thread also gets a stack for the crash handler while it lives. Not movable: it names its
// thread. A thread that a test started on its behalf takes the Helps role: a crash there names
// the test, which is listed among the running tests once, by the thread that runs it.
class CrashNote {
 public:
  enum class Role { Runs, Helps };
  explicit CrashNote(std::string_view name, Role role = Role::Runs);
  CrashNote(const CrashNote&) = delete;
  CrashNote& operator=(const CrashNote&) = delete;
  ~CrashNote();

  // The test the calling thread runs or helps, as its innermost live note names it; empty when
  // there is none.
  static std::string_view current();

  struct AltStack;

 private:
  int m_slot = -1;
  std::string_view m_outer;
  std::unique_ptr<AltStack> m_stack;
};

// True once a crash is being handled (a fatal signal, an unhandled exception or std::terminate
// naming its crash): the process is about to end and the other tests' tools are being ended by
// the crash cleanups, so no result may be reported any more.
bool crash_in_progress() noexcept;

// Blocks the calling thread for good when a crash is being handled, so a worker whose tool the
// crash cleanup just ended reports no failure of its own; returns at once otherwise.
void park_if_crashing() noexcept;

// For a std::terminate handler: names the crash the way a fatal signal does ("terminated
// (std::terminate) in test ...", unless `write_line` is false), then runs the crash cleanups; a
// SIGABRT that follows on this thread writes no second line. Does nothing when another thread's
// crash is being handled already (that thread ends the process) and returns false.
// While a CrashWatch lives, std::terminate calls this before the handler it replaced.
bool report_terminate(bool write_line = true) noexcept;

// A text of fixed capacity that an async-signal handler can build: appends never allocate and
// cut at the capacity.
class FixedText {
 public:
  explicit FixedText(std::span<char> storage) : m_storage(storage) {}
  FixedText& operator<<(std::string_view text);
  FixedText& operator<<(std::uint64_t number);
  // `number` as "0x" and eight upper-case hex digits.
  FixedText& hex32(std::uint32_t number);
  std::string_view view() const { return {m_storage.data(), m_size}; }
  std::size_t room() const { return m_storage.size() - m_size; }

 private:
  std::span<char> m_storage;
  std::size_t m_size = 0;
};

// The crash line: "<what> in test <t>; tests running: a, b\n", or "<what> outside any test;
// ..." when the crashed thread runs none, and "... no test was running\n" when none does.
// `crashed` is empty when the crashed thread runs no test. When `more_running` (tests that
// `running` leaves out) or when `out` cannot hold every name whole, the line ends in ", ...\n"
// after the last whole name: a name is never cut without that mark.
void format_crash_line(FixedText& out, std::string_view what, std::string_view crashed,
                       std::span<const std::string_view> running, bool more_running = false);

// Collects the running tests of CrashNote into `out` (at most its size) without allocating;
// returns how many tests are running (more than it wrote when `out` is too small, or when the
// fixed table had no room for some), and sets `crashed` to the test of the thread whose
// current_thread_key is `thread`, if any.
std::size_t running_test_names(std::span<std::string_view> out, std::uint64_t thread,
                               std::string_view& crashed);

}  // namespace platform
