#pragma once

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigset_t is POSIX

// What the POSIX pipe and process code share (never included on Windows).
namespace platform::detail {

// Blocks SIGPIPE on the calling thread for its lifetime, and swallows one that a write to a
// closed pipe left pending, so a tool that exits without reading its input cannot kill us.
class SigpipeBlock {
 public:
  SigpipeBlock();
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;
  ~SigpipeBlock();

 private:
  sigset_t m_pipe_only{};
  sigset_t m_old{};
  bool m_was_pending = false;
  bool m_active = false;
};

}  // namespace platform::detail
