// The POSIX crash path: kill(2) for a child, and a tree removal made of openat, getdents64 and
// unlinkat on fixed buffers, since readdir and std::filesystem may allocate. Directory trees are
// removed on Linux only; elsewhere they stay.
#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, not in <csignal>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/process_end_detail.hpp"

namespace platform::detail {
namespace {

#if defined(__linux__) && defined(SYS_getdents64)
// Scratch trees are a few levels deep; deeper ones are left rather than risking the alternate
// signal stack, which holds one listing buffer per level.
constexpr int max_depth = 12;
constexpr std::size_t listing_bytes = 1024;

// The kernel's record layout for getdents64.
struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// True when `name` is gone.
bool remove_at(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) {
    return true;
  }
  if (depth >= max_depth) {
    return false;
  }
  const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    return false;
  }
  // Removing entries while listing may hide others from the same listing, so the directory is
  // read again from its start until a pass finds nothing more to remove.
  bool removed_some = true;
  while (removed_some) {
    removed_some = false;
    if (::lseek(dir, 0, SEEK_SET) != 0) {
      break;
    }
    alignas(LinuxDirent64) char listing[listing_bytes];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, dir, listing, sizeof listing);
      if (n <= 0) {
        break;
      }
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(listing + at);
        at += entry->d_reclen;
        if (!is_dot_entry(entry->d_name) && remove_at(dir, entry->d_name, depth + 1)) {
          removed_some = true;
        }
      }
    }
  }
  ::close(dir);
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}
#endif

}  // namespace

void crash_end_process(std::intptr_t process) noexcept {
  ::kill(static_cast<pid_t>(process), SIGKILL);
}

void crash_remove_tree(const NativeChar* path) noexcept {
#if defined(__linux__) && defined(SYS_getdents64)
  const int saved = errno;
  static_cast<void>(remove_at(AT_FDCWD, path, 0));
  errno = saved;
#else
  static_cast<void>(path);
#endif
}

void fail_fast_now() noexcept {
  // The default action, so a crash handler does not report this deliberate end once more.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(SIGABRT, &default_action, nullptr);
  std::abort();
}

}  // namespace platform::detail
