// The POSIX crash path: kill(2) for a child, and a tree removal made of openat, getdents64 and
// unlinkat on fixed buffers, since readdir and std::filesystem may allocate. Directory trees are
// removed on Linux only; elsewhere they stay.
#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, not in <csignal>
#include <sys/stat.h>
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
constexpr std::size_t listing_bytes = 1024;
// Directories that could not be emptied, by inode, so the walk never enters one twice; a tree
// with more of them than this is given up (and reported as left).
constexpr std::size_t stuck_capacity = 256;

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

// Removes the tree of the open directory `root` (not the directory itself) with one open
// directory at a time: it goes down into the first directory it cannot remove and, once that is
// emptied, back up through "..", reading each directory again from its start. Memory stays the
// same however deep the tree is. Takes `root`; false when something stays.
bool empty_tree(int root) {
  std::uint64_t stuck[stuck_capacity];
  std::size_t stuck_count = 0;
  const auto is_stuck = [&](std::uint64_t inode) {
    for (std::size_t i = 0; i < stuck_count; ++i) {
      if (stuck[i] == inode) {
        return true;
      }
    }
    return false;
  };
  alignas(LinuxDirent64) char listing[listing_bytes];
  int dir = root;
  std::size_t depth = 0;
  for (;;) {
    // One directory: read it again until a reading removes nothing more (removing entries while
    // listing may hide others, and a tree still being written gains entries).
    int child = -1;
    bool left_some = false;
    for (bool removed_some = true; removed_some && child < 0;) {
      removed_some = false;
      left_some = false;
      if (::lseek(dir, 0, SEEK_SET) != 0) {
        left_some = true;
        break;
      }
      for (long n;
           child < 0 && (n = ::syscall(SYS_getdents64, dir, listing, sizeof listing)) > 0;) {
        for (long at = 0; at < n && child < 0;) {
          const auto* entry = reinterpret_cast<const LinuxDirent64*>(listing + at);
          at += entry->d_reclen;
          const char* name = entry->d_name;
          if (is_dot_entry(name)) {
            continue;
          }
          if (::unlinkat(dir, name, 0) == 0 || errno == ENOENT ||
              ::unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT) {
            removed_some = true;
            continue;
          }
          if (errno == ENOTEMPTY || errno == EEXIST) {
            if (!is_stuck(entry->d_ino)) {
              child = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
          }
          if (child < 0) {
            left_some = true;
          }
        }
      }
    }
    if (child >= 0) {
      ::close(dir);
      dir = child;
      ++depth;
      continue;
    }
    if (depth == 0) {
      ::close(dir);
      return !left_some;
    }
    if (left_some) {
      // Its parent will fail to remove it in turn, and so on up: the tree is reported as left.
      struct stat status {};
      if (::fstat(dir, &status) != 0 || stuck_count == stuck_capacity) {
        ::close(dir);
        return false;
      }
      stuck[stuck_count++] = status.st_ino;
    }
    const int parent = ::openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    if (parent < 0) {
      return false;
    }
    dir = parent;
    --depth;
  }
}
#endif

}  // namespace

void crash_end_process(std::intptr_t process) noexcept {
  // kill(-1) would end every process we may signal, kill(0) our own group.
  if (!may_name_a_tool(process)) {
    return;
  }
  // The tool leads a process group of its own (process_posix.cpp): ending the group ends what
  // it started too. The group id cannot be reused meanwhile, since the leader stays unreaped
  // while its cleanup lives.
  ::kill(-static_cast<pid_t>(process), SIGKILL);
  ::kill(static_cast<pid_t>(process), SIGKILL);
}

void end_tool(std::intptr_t process, std::intptr_t /*tree*/) noexcept {
  // The process group is the tool's tree here; see crash_end_process.
  crash_end_process(process);
}

void crash_end_tool_trees() noexcept {}

bool crash_remove_tree(const NativeChar* path) noexcept {
#if defined(__linux__) && defined(SYS_getdents64)
  const int saved = errno;
  // A tree that is gone, even while this removes it, is not left: the cleanup of a process that
  // ends repeats a removal that another thread has claimed (run_last_cleanups).
  bool removed = ::unlinkat(AT_FDCWD, path, 0) == 0 || errno == ENOENT;
  if (!removed) {
    const int root = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    removed =
        root < 0 ? errno == ENOENT : empty_tree(root) && (::rmdir(path) == 0 || errno == ENOENT);
  }
  errno = saved;
  return removed;
#else
  static_cast<void>(path);
  return false;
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
