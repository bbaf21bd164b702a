// The POSIX crash path: kill(2) for a child, and a tree removal made of openat, getdents64 and
// unlinkat on fixed buffers, since readdir and std::filesystem may allocate. Directory trees are
// removed on Linux only; elsewhere they stay. On Linux the runner is a child subreaper
// (process_posix.cpp), so what a tool left outside its process group (a daemon) becomes the
// runner's child once its parent ends; end_children finds such children in /proc, with the same
// fixed buffers.
#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, not in <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/process_end.hpp"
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

// The state letter and the parent of process `pid` (its decimal text), from /proc/<pid>/stat;
// false when it cannot be read (the process is gone).
bool read_process_stat(const char* pid_text, char& state, pid_t& parent) {
  char path[48] = "/proc/";
  std::size_t length = std::strlen(path);
  for (const char* c = pid_text; *c != '\0' && length + 6 < sizeof path; ++c) {
    path[length++] = *c;
  }
  std::memcpy(path + length, "/stat", 6);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  char text[512];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) {
    return false;
  }
  text[got] = '\0';
  // "pid (name) S ppid ...": the name may hold anything, so the fields follow its last ')'.
  const char* after = std::strrchr(text, ')');
  if (after == nullptr || after[1] != ' ' || after[2] == '\0' || after[3] != ' ') {
    return false;
  }
  state = after[2];
  long value = 0;
  for (const char* c = after + 4; *c >= '0' && *c <= '9'; ++c) {
    value = value * 10 + (*c - '0');
  }
  parent = static_cast<pid_t>(value);
  return true;
}

bool is_running_child(const char* pid_text, pid_t self) {
  char state = 0;
  pid_t parent = 0;
  return read_process_stat(pid_text, state, parent) && parent == self && state != 'Z' &&
         state != 'X';
}

// Ends the child `pid` if it still is a running child of ours. Through a pidfd where the kernel
// has one, checked after it is opened, so a pid that was reaped and reused meanwhile is never
// signalled; a child of ours is reaped by its owner only, never by us.
void end_running_child(pid_t pid, const char* pid_text, pid_t self) {
  if (pid <= 1) {
    return;
  }
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
  const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
  if (pidfd >= 0) {
    if (is_running_child(pid_text, self)) {
      ::syscall(SYS_pidfd_send_signal, static_cast<int>(pidfd), SIGKILL, nullptr, 0);
    }
    ::close(static_cast<int>(pidfd));
    return;
  }
  if (errno != ENOSYS) {
    return;
  }
#endif
  if (is_running_child(pid_text, self)) {
    ::kill(pid, SIGKILL);
  }
}

// One pass over /proc: ends every running child of ours that `spare` does not keep. False when
// none was found.
bool end_children_once(bool (*spare)(std::intptr_t) noexcept) {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) {
    return false;
  }
  const pid_t self = ::getpid();
  bool found = false;
  alignas(LinuxDirent64) char listing[listing_bytes];
  for (long n; (n = ::syscall(SYS_getdents64, proc, listing, sizeof listing)) > 0;) {
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(listing + at);
      at += entry->d_reclen;
      long pid = 0;
      const char* c = entry->d_name;
      for (; *c >= '0' && *c <= '9' && pid < 1'000'000'000; ++c) {
        pid = pid * 10 + (*c - '0');
      }
      if (*c != '\0' || pid <= 1 || !is_running_child(entry->d_name, self) ||
          (spare != nullptr && spare(pid))) {
        continue;
      }
      found = true;
      end_running_child(static_cast<pid_t>(pid), entry->d_name, self);
    }
  }
  ::close(proc);
  return found;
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

namespace {
std::atomic<bool> adopting{false};
}  // namespace

void adopt_orphans() noexcept {
#ifdef __linux__
  if (!adopting.load() && ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0) {
    adopting.store(true);
  }
#endif
}

void end_children(bool (*spare)(std::intptr_t) noexcept) noexcept {
#if defined(__linux__) && defined(SYS_getdents64)
  if (!adopting.load()) {
    return;
  }
  const int saved = errno;
  // A child ended hands its own children to us as it goes, so look again until none runs; the
  // bound keeps a process that forks without end from holding the cleanup.
  for (int round = 0; round < 100 && end_children_once(spare); ++round) {
    const struct timespec pause { 0, 2'000'000 };
    ::nanosleep(&pause, nullptr);
  }
  errno = saved;
#else
  static_cast<void>(spare);
#endif
}

void wait_children_ended(const std::intptr_t* processes, std::size_t count) noexcept {
#if defined(__linux__) && defined(SYS_getdents64)
  const int saved = errno;
  const pid_t self = ::getpid();
  for (std::size_t i = 0; i < count; ++i) {
    char text[24];
    std::size_t length = 0;
    char digits[24];
    for (auto value = static_cast<unsigned long>(processes[i]); value != 0; value /= 10) {
      digits[length++] = static_cast<char>('0' + value % 10);
    }
    for (std::size_t j = 0; j < length; ++j) {
      text[j] = digits[length - 1 - j];
    }
    text[length] = '\0';
    for (int round = 0; round < 1000 && processes[i] > 1 && is_running_child(text, self); ++round) {
      const struct timespec pause { 0, 2'000'000 };
      ::nanosleep(&pause, nullptr);
    }
  }
  errno = saved;
#else
  static_cast<void>(processes);
  static_cast<void>(count);
#endif
}

void crash_end_tool_trees() noexcept { end_children(nullptr); }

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

namespace platform {

int leave_main(int status) { return status; }

}  // namespace platform
