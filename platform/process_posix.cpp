// POSIX side of ChildProcess. Choices where the Windows rules have no direct counterpart:
// - On Linux the child is started by clone(CLONE_VM | CLONE_VFORK), as posix_spawn does, so no
//   copy of our page tables is made; posix_spawn itself cannot give the child a parent death
//   signal. Elsewhere, and in sanitizer builds (whose run-time library cannot follow a child on
//   our memory), fork. All our descriptors are O_CLOEXEC, so only the three dup2'ed pipe ends
//   reach the child, even with concurrent starts.
// - Each argument is passed as it is in argv; there is no command line to quote.
// - The child gets an empty signal mask and the default SIGPIPE action, whatever the starting
//   thread had (the input feeder blocks SIGPIPE).
// - A child killed by a signal reports 128+signal, as shells do: never 0, and still a plain
//   exit code for callers that only know exit codes; ProcessEnd names the signal.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() and sigset_t are POSIX
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/pipe_detail.hpp"
#include "platform/process.hpp"
#include "platform/process_end_detail.hpp"
#include "platform/spawn_guard.hpp"

namespace platform {
namespace {

std::error_code errno_error(int value) { return {value, std::system_category()}; }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLATFORM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define PLATFORM_SANITIZED 1
#endif
#endif

// What the child's side of the start reads, all prepared before the start: it allocates nothing.
struct ChildStart {
  std::array<int, 3> sources;  // become the child's standard input, output and error
  int report;                  // the write end of the pipe that carries a failed start's errno
  pid_t parent;
  const char* directory;  // where the child starts; null: here
  const char* program;
  char* const* argv;
  char* const* envp;
};

// The child's side of the start, between the start and exec; only async-signal-safe calls, as
// it may share our memory, and other threads may have held any lock. The tool leads a session
// of its own, and so a process group of its own (its id is the tool's pid): it has no
// controlling terminal, so a tool that opens /dev/tty to ask something fails at once instead of
// being stopped by SIGTTIN while the runner runs at a terminal, and a stop ends it and
// everything it started with one kill of the group (a tool's child that makes a group or
// session of its own leaves it; on Linux the runner adopts such a process and ends it too, see
// process_end_posix.cpp). A group of its own also keeps the tools out of a group kill aimed at
// the runner, so on Linux the tool gets SIGKILL
// when the thread that started it ends (PR_SET_PDEATHSIG): a runner killed outright takes its
// tools along. The child starts with every signal blocked; our handlers are reset to the default
// before the mask is emptied, so none of them can run in the child (on our memory, when it shares
// it). SIGPIPE gets its default back (the runner ignores it); signals that the runner ignores
// otherwise stay ignored, as a shell would leave them.
[[noreturn]] void run_child(const ChildStart& start) {
  ::setsid();
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != start.parent) {
    ::_exit(127);  // the runner ended before the death signal was armed
  }
#endif
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (signal != SIGKILL && signal != SIGSTOP && ::sigaction(signal, nullptr, &current) == 0 &&
        (signal == SIGPIPE || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN))) {
      ::sigaction(signal, &default_action, nullptr);
    }
  }
  sigset_t empty;
  sigemptyset(&empty);
  // The child has one thread, so the process-wide mask is its own.
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);  // NOLINT(concurrency-mt-unsafe)
  // Copies above 2 first, so a source that is itself 0, 1 or 2 is not overwritten before use;
  // dup2 then clears close-on-exec on exactly the three standard descriptors.
  std::array<int, 3> copies{};
  for (std::size_t i = 0; i < start.sources.size(); ++i) {
    copies[i] = ::fcntl(start.sources[i], F_DUPFD_CLOEXEC, 3);
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (copies[i] < 0 || ::dup2(copies[i], static_cast<int>(i)) < 0) {
      const int error = errno;
      static_cast<void>(::write(start.report, &error, sizeof error));
      ::_exit(127);
    }
  }
  if (start.directory != nullptr && ::chdir(start.directory) != 0) {
    const int error = errno;
    static_cast<void>(::write(start.report, &error, sizeof error));
    ::_exit(127);
  }
  ::execve(start.program, start.argv, start.envp);
  const int error = errno;
  static_cast<void>(::write(start.report, &error, sizeof error));
  ::_exit(127);
}

#if defined(__linux__) && !defined(PLATFORM_SANITIZED)
extern "C" int child_entry(void* start) { run_child(*static_cast<const ChildStart*>(start)); }
#endif

// Starts the child; its pid, or -1 with errno set. The calling thread blocks every signal
// meanwhile, so the child starts with all of them blocked.
pid_t start_child(const ChildStart& start) {
  sigset_t all;
  sigfillset(&all);
  sigset_t old;
  pthread_sigmask(SIG_SETMASK, &all, &old);
#if defined(__linux__) && !defined(PLATFORM_SANITIZED)
  // The child runs on a stack of its own until exec, while we wait (CLONE_VFORK): it shares our
  // memory, so it must not use ours.
  constexpr std::size_t stack_bytes = std::size_t{64} * 1024;
  const auto stack = std::make_unique_for_overwrite<char[]>(stack_bytes);
  const pid_t pid = ::clone(child_entry, stack.get() + stack_bytes,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, const_cast<ChildStart*>(&start));
#else
  const pid_t pid = ::fork();
  if (pid == 0) {
    run_child(start);
  }
#endif
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return pid;
}

// Ends the child and its process group (what it started and left in the group), through the
// one guarded place that signals a tool.
void end_group(pid_t pid) { detail::crash_end_process(pid); }

std::string_view name_of_signal(int signal) {
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGILL:
      return "SIGILL";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGKILL:
      return "SIGKILL";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGPIPE:
      return "SIGPIPE";
    case SIGALRM:
      return "SIGALRM";
    case SIGTERM:
      return "SIGTERM";
    case SIGXCPU:
      return "SIGXCPU";
    case SIGXFSZ:
      return "SIGXFSZ";
    case SIGSYS:
      return "SIGSYS";
    default:
      return {};
  }
}

// The end that the wait status `status` tells of; a stop is not an end, so it reads as status 1.
ProcessEnd end_of_status(int status) {
  if (WIFEXITED(status)) {
    const auto code = static_cast<std::uint32_t>(WEXITSTATUS(status));
    return {ProcessEnd::Kind::Exited, code, code, {}};
  }
  if (WIFSIGNALED(status)) {
    const auto signal = static_cast<std::uint32_t>(WTERMSIG(status));
    return {ProcessEnd::Kind::Signalled, signal, 128u + signal,
            name_of_signal(static_cast<int>(signal))};
  }
  return {ProcessEnd::Kind::Exited, 1, 1, {}};
}

std::variant<int, std::error_code> wait_pid(pid_t pid, int flags) {
  for (;;) {
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, flags);
    if (result == pid) {
      return status;
    }
    if (result == 0) {
      return -1;  // WNOHANG: still running
    }
    if (errno != EINTR) {
      return errno_error(errno);
    }
  }
}

// Blocks until the child has ended, leaving it reapable. Returns the error of a failed wait.
std::error_code wait_unreaped(pid_t pid) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) {
      return {};
    }
    if (errno != EINTR) {
      return {errno, std::system_category()};
    }
  }
}

// Waits up to `limit` for the child to become reapable. Returns true when it has ended. A
// pidfd lets poll() do the timed wait; kernels without one fall back to polling waitid.
bool ended_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
#ifdef SYS_pidfd_open
  const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
  if (pidfd >= 0) {
    const UniqueHandle owner(pidfd);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry{static_cast<int>(pidfd), POLLIN, 0};
      const int ready = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
      if (ready > 0) {
        return true;
      }
      if (ready == 0) {
        return false;
      }
      if (errno != EINTR) {
        break;
      }
    }
  }
#endif
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::vector<std::filesystem::path> system_search_dirs() { return {}; }

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

std::variant<ChildProcess, std::error_code> ChildProcess::spawn_with(
    const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const EnvironmentEntries& environment, const std::filesystem::path& directory,
    StandardPipes pipes) {
  const std::string program_text = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<std::string> env_texts;
  env_texts.reserve(environment.size());
  for (const auto& [name, value] : environment) {
    env_texts.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  envp.reserve(env_texts.size() + 1);
  for (std::string& text : env_texts) {
    envp.push_back(text.data());
  }
  envp.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec closes it unwritten.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return errno_error(errno);
  }
  const UniqueHandle report_read(report[0]);
  UniqueHandle report_write(report[1]);
  const std::array<int, 3> sources = {static_cast<int>(pipes.input.read_end.get()),
                                      static_cast<int>(pipes.output.write_end.get()),
                                      static_cast<int>(pipes.error.write_end.get())};
  const std::string directory_text = directory.string();
  const ChildStart start{sources,
                         report[1],
                         ::getpid(),
                         directory.empty() ? nullptr : directory_text.c_str(),
                         program_text.c_str(),
                         argv.data(),
                         envp.data()};
#ifdef __linux__
  // What a tool leaves outside its group (a daemon) is adopted by the runner instead of init,
  // so that the stop, crash and deadline paths can find and end it (process_end_posix.cpp).
  detail::adopt_orphans();
#endif
  // Until the child's cleanup is registered below, a crash cleanup waits for this spawn.
  const SpawnGuard spawn_guard;
  const pid_t pid = start_child(start);
  if (pid < 0) {
    return errno_error(errno);
  }
  // No setpgid(pid, pid) from here, though a stop may come before the child ran a line: it
  // would make the child a group leader, which setsid refuses. Until its setsid the child has
  // started nothing, so the kill of the child itself (end_group) is all a stop needs then.
  report_write = UniqueHandle();
  int child_errno = 0;
  ssize_t got = 0;
  do {
    got = ::read(static_cast<int>(report_read.get()), &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    static_cast<void>(wait_pid(pid, 0));
    return errno_error(child_errno);
  }
  return started(pid, std::move(pipes));
}

std::variant<ProcessEnd, std::error_code> ChildProcess::wait_end(
    std::optional<std::chrono::milliseconds> limit) {
  if (!m_running) {
    return std::make_error_code(std::errc::no_child_process);
  }
  const auto pid = static_cast<pid_t>(m_process);
  const bool timed_out = limit && !ended_within(pid, *limit);
  if (timed_out) {
    end_group(pid);
  } else if (const std::error_code failed = wait_unreaped(pid)) {
    // Waited without reaping first: while the cleanup is registered the child must stay a
    // zombie, so the pid it would signal cannot belong to another process yet.
    return failed;
  }
  drop_exit_cleanup();
  auto reaped = wait_pid(pid, 0);
  if (auto* error = std::get_if<std::error_code>(&reaped)) {
    return *error;
  }
  m_running = false;
  if (timed_out) {
    return ProcessEnd{ProcessEnd::Kind::TimeLimit, 0, 1, {}};
  }
  ProcessEnd end = end_of_status(std::get<int>(reaped));
  if (m_ended_by_runner) {
    end.kind = ProcessEnd::Kind::Runner;
  }
  return end;
}

std::variant<ProcessEnd, std::error_code> ChildProcess::communicate_end(
    const std::optional<std::string>& input, std::string& out, std::string& err,
    std::optional<std::chrono::milliseconds> limit) {
  if (!m_running) {
    return std::make_error_code(std::errc::no_child_process);
  }
  const auto pid = static_cast<pid_t>(m_process);
  using Clock = std::chrono::steady_clock;
  // A plain time point beside a flag: GCC's optimiser takes an optional one for uninitialised.
  const bool has_deadline = limit.has_value();
  const Clock::time_point deadline = Clock::now() + limit.value_or(std::chrono::milliseconds(0));
  UniqueHandle to_child = std::move(m_stdin);
  UniqueHandle from_out = std::move(m_stdout);
  UniqueHandle from_err = std::move(m_stderr);
  std::string_view pending = input ? std::string_view(*input) : std::string_view();
  if (pending.empty()) {
    // Without input the tool must see end-of-input at once, not wait on us.
    to_child.reset();
  } else {
    // Written as far as the pipe takes it, so that a tool that writes before it reads never
    // waits for us while we wait for it.
    const int fd = static_cast<int>(to_child.get());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  // A tool that exits without reading its input gives EPIPE, never SIGPIPE.
  const detail::SigpipeBlock sigpipe_block;
  std::error_code out_failed;
  std::error_code err_failed;
  // Set once the deadline has passed and the group is ended; reading then goes on only until
  // `cut_off`, for what the ended processes wrote before their end.
  bool timed_out = false;
  Clock::time_point cut_off;
  const auto buffer = std::make_unique_for_overwrite<char[]>(65536);
  // Reads what is there; end-of-file or a failure closes the stream.
  const auto drain = [&buffer](UniqueHandle& from, std::string& into, std::error_code& failed) {
    const ssize_t got = ::read(static_cast<int>(from.get()), buffer.get(), 65536);
    if (got > 0) {
      into.append(buffer.get(), static_cast<std::size_t>(got));
    } else if (got == 0) {
      from.reset();
    } else if (errno != EINTR && errno != EAGAIN) {
      failed = errno_error(errno);
      from.reset();
    }
  };
  while (to_child || from_out || from_err) {
    std::array<pollfd, 3> entries{};
    entries[0] = {to_child ? static_cast<int>(to_child.get()) : -1, POLLOUT, 0};
    entries[1] = {from_out ? static_cast<int>(from_out.get()) : -1, POLLIN, 0};
    entries[2] = {from_err ? static_cast<int>(from_err.get()) : -1, POLLIN, 0};
    int timeout = -1;
    if (has_deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          (timed_out ? cut_off : deadline) - Clock::now());
      timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    const int ready = ::poll(entries.data(), entries.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno_error(errno);
    }
    if (ready == 0) {
      if (timed_out) {
        // A process that left the group still holds the streams: reading stops here.
        break;
      }
      // The limit passed with the streams still open: the group goes, whether or not the child
      // itself has ended (what it started may hold them). The unreaped child keeps its group id
      // from being reused meanwhile.
      end_group(pid);
      timed_out = true;
      to_child.reset();
      cut_off = Clock::now() + time_limit_grace / 2;
      continue;
    }
    if (entries[0].revents != 0) {
      const ssize_t put = ::write(entries[0].fd, pending.data(), pending.size());
      if (put >= 0) {
        pending.remove_prefix(static_cast<std::size_t>(put));
      }
      if (pending.empty() || (put < 0 && errno != EINTR && errno != EAGAIN)) {
        to_child.reset();
      }
    }
    if (entries[1].revents != 0) {
      drain(from_out, out, out_failed);
    }
    if (entries[2].revents != 0) {
      drain(from_err, err, err_failed);
    }
  }
  if (out_failed) {
    out.clear();
  }
  if (err_failed) {
    err.clear();
  }
  if (timed_out) {
    drop_exit_cleanup();
    auto reaped = wait_pid(pid, 0);
    if (auto* error = std::get_if<std::error_code>(&reaped)) {
      return *error;
    }
    m_running = false;
    return ProcessEnd{ProcessEnd::Kind::TimeLimit, 0, 1, {}};
  }
  if (!has_deadline) {
    return wait_end(std::nullopt);
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return wait_end(std::max(left, std::chrono::milliseconds(0)));
}

std::uint64_t ChildProcess::id() const { return static_cast<std::uint64_t>(m_process); }

void ChildProcess::terminate() {
  if (m_running) {
    end_group(static_cast<pid_t>(m_process));
  }
}

void ChildProcess::release_process() {
  if (m_running) {
    // Nobody waited: kill rather than wait, so a destructor can never block on a hung child,
    // then reap so no zombie is left behind.
    end_group(static_cast<pid_t>(m_process));
    drop_exit_cleanup();
    (void)wait_pid(static_cast<pid_t>(m_process), 0);
    m_running = false;
  }
  m_process = -1;
}

}  // namespace platform
