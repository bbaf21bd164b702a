#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Registers a cleanup that must run if the process ends early while its owner is still alive
// (a tool process to terminate, a scratch directory to remove), and unregisters it when dropped.
// Owners of such resources hold one beside the resource and drop it right before they release
// the resource themselves. Move-only.
class ExitCleanup {
 public:
  ExitCleanup() = default;
  explicit ExitCleanup(std::function<void()> cleanup);
  ExitCleanup(ExitCleanup&& other) noexcept : m_id(other.m_id) { other.m_id = 0; }
  ExitCleanup& operator=(ExitCleanup&& other) noexcept;
  ExitCleanup(const ExitCleanup&) = delete;
  ExitCleanup& operator=(const ExitCleanup&) = delete;
  // Waits if the cleanup is running at that moment, so the resource outlives its cleanup.
  ~ExitCleanup();

 private:
  std::uint64_t m_id = 0;
};

// Runs every registered cleanup once, newest first, and refuses later registrations (their
// cleanups run at once instead: the process is going away).
void run_exit_cleanups();

// Ends the process at once with `status`, after the exit cleanups and after flushing the C and
// C++ standard streams, without running static destructors: abandoned tests may still be running
// and using them.
[[noreturn]] void end_process(int status);

// The platform's fail-fast termination (status 0xC0000409 on Windows, SIGABRT elsewhere).
[[noreturn]] void fail_fast();

}  // namespace platform
