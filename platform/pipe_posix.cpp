/*
 * Moves whole byte strings through POSIX descriptors, repeating partial or interrupted calls and
 * returning failures as error codes. Both readers share one loop that runs to end-of-file. The
 * writer holds a SigpipeBlock, so a closed reader shows up as an ordinary write error instead of a
 * signal.
 */
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigset_t and friends are POSIX
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/os_error_detail.hpp"
#include "platform/pipe.hpp"
#include "platform/pipe_detail.hpp"

namespace platform {
namespace {

using detail::last_error;

int fd_of(const UniqueHandle& handle) { return static_cast<int>(handle.get()); }

// Appends to `out` without clearing it, so bytes read before a failure stay there beside the
// returned error.
std::error_code read_fd(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return {};
    } else if (errno != EINTR) {
      return last_error();
    }
  }
}

}  // namespace

namespace detail {

SigpipeBlock::SigpipeBlock() {
  sigemptyset(&m_pipe_only);
  sigaddset(&m_pipe_only, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  // Asked before blocking: a SIGPIPE already pending here is not from our write, so the destructor
  // must leave it.
  m_was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  m_active = pthread_sigmask(SIG_BLOCK, &m_pipe_only, &m_old) == 0;
}

SigpipeBlock::~SigpipeBlock() {
  if (!m_active) {
    return;
  }
  if (!m_was_pending) {
    const timespec no_wait{0, 0};
    // Drained while still blocked, since restoring the old mask first could deliver the signal.
    // The zero timeout returns at once when nothing is pending.
    while (sigtimedwait(&m_pipe_only, nullptr, &no_wait) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}

}  // namespace detail

void UniqueHandle::reset() {
  if (m_value != invalid) {
    // POSIX leaves the descriptor closed even when close reports EINTR, so never retry.
    ::close(static_cast<int>(m_value));
    m_value = invalid;
  }
}

std::variant<Pipe, std::error_code> Pipe::create() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return last_error();
  }
  return Pipe{UniqueHandle(fds[0]), UniqueHandle(fds[1])};
}

std::error_code write_all(const UniqueHandle& handle, std::string_view bytes) {
  const detail::SigpipeBlock block;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_of(handle), bytes.data(), bytes.size());
    if (n >= 0) {
      // A write may be partial: with 10 bytes left and n = 4, the loop continues with the last 6.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return last_error();
    }
  }
  return {};
}

std::error_code read_all(const UniqueHandle& handle, std::string& out) {
  return read_fd(fd_of(handle), out);
}

std::error_code read_standard_input(std::string& out) { return read_fd(STDIN_FILENO, out); }

}  // namespace platform
