// POSIX side of ChildProcess. Choices where the Windows rules have no direct counterpart:
// - posix_spawn (a vfork-like clone in glibc) starts the child; all our descriptors are
//   O_CLOEXEC, so only the three dup2'ed pipe ends reach it, even with concurrent starts.
// - Each argument is passed as it is in argv; there is no command line to quote.
// - The child gets an empty signal mask and the default SIGPIPE action, whatever the starting
//   thread had (the input feeder blocks SIGPIPE).
// - A child killed by a signal reports 128+signal, as shells do: never 0, and still a plain
//   exit code for callers that only know exit codes.
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() and sigset_t are POSIX
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/process.hpp"

namespace platform {
namespace {

std::error_code errno_error(int value) { return {value, std::system_category()}; }

class SpawnFileActions {
 public:
  SpawnFileActions() { m_status = posix_spawn_file_actions_init(&m_actions); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  ~SpawnFileActions() {
    if (m_status == 0) {
      posix_spawn_file_actions_destroy(&m_actions);
    }
  }
  int status() const { return m_status; }
  posix_spawn_file_actions_t* get() { return &m_actions; }

 private:
  posix_spawn_file_actions_t m_actions{};
  int m_status = 0;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { m_status = posix_spawnattr_init(&m_attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() {
    if (m_status == 0) {
      posix_spawnattr_destroy(&m_attributes);
    }
  }
  int status() const { return m_status; }
  posix_spawnattr_t* get() { return &m_attributes; }

 private:
  posix_spawnattr_t m_attributes{};
  int m_status = 0;
};

std::uint32_t exit_status_of(int status) {
  if (WIFEXITED(status)) {
    return static_cast<std::uint32_t>(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  }
  return 1;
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

std::variant<ChildProcess, std::error_code> ChildProcess::spawn(
    const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const EnvironmentEntries& environment) {
  auto created = StandardPipes::create();
  if (auto* error = std::get_if<std::error_code>(&created)) {
    return *error;
  }
  StandardPipes& pipes = std::get<StandardPipes>(created);

  SpawnFileActions actions;
  if (actions.status() != 0) {
    return errno_error(actions.status());
  }
  // dup2 clears close-on-exec on the copies, so exactly these three reach the program.
  for (const auto& [fd, target] :
       {std::pair{pipes.input.read_end.get(), 0}, std::pair{pipes.output.write_end.get(), 1},
        std::pair{pipes.error.write_end.get(), 2}}) {
    if (const int status =
            posix_spawn_file_actions_adddup2(actions.get(), static_cast<int>(fd), target)) {
      return errno_error(status);
    }
  }
  SpawnAttributes attributes;
  if (attributes.status() != 0) {
    return errno_error(attributes.status());
  }
  sigset_t empty;
  sigemptyset(&empty);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigmask(attributes.get(), &empty);
  posix_spawnattr_setsigdefault(attributes.get(), &pipe_only);
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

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

  pid_t pid = -1;
  if (const int status = posix_spawn(&pid, program_text.c_str(), actions.get(), attributes.get(),
                                     argv.data(), envp.data())) {
    return errno_error(status);
  }
  ChildProcess child;
  child.m_process = pid;
  child.m_running = true;
  child.m_exit_cleanup = ExitCleanup::ending_process(pid);
  child.m_stdin = std::move(pipes.input.write_end);
  child.m_stdout = std::move(pipes.output.read_end);
  child.m_stderr = std::move(pipes.error.read_end);
  // The child's ends close here as the pipes go out of scope, so our reads see end-of-file
  // once the child (and anything it passed them to) has finished.
  return child;
}

std::variant<std::uint32_t, std::error_code> ChildProcess::wait(
    std::optional<std::chrono::milliseconds> limit) {
  if (!m_running) {
    return std::make_error_code(std::errc::no_child_process);
  }
  const auto pid = static_cast<pid_t>(m_process);
  if (limit && !ended_within(pid, *limit)) {
    ::kill(pid, SIGKILL);
    m_exit_cleanup = ExitCleanup();
    auto reaped = wait_pid(pid, 0);
    if (auto* error = std::get_if<std::error_code>(&reaped)) {
      return *error;
    }
    m_running = false;
    return std::uint32_t{1};
  }
  // Wait without reaping first: while the cleanup is registered the child must stay a zombie,
  // so the pid it would signal cannot belong to another process yet.
  if (const std::error_code failed = wait_unreaped(pid)) {
    return failed;
  }
  m_exit_cleanup = ExitCleanup();
  auto reaped = wait_pid(pid, 0);
  if (auto* error = std::get_if<std::error_code>(&reaped)) {
    return *error;
  }
  m_running = false;
  return exit_status_of(std::get<int>(reaped));
}

void ChildProcess::terminate() {
  if (m_running) {
    ::kill(static_cast<pid_t>(m_process), SIGKILL);
  }
}

void ChildProcess::release_process() {
  if (m_running) {
    // Nobody waited: kill rather than wait, so a destructor can never block on a hung child,
    // then reap so no zombie is left behind.
    ::kill(static_cast<pid_t>(m_process), SIGKILL);
    m_exit_cleanup = ExitCleanup();
    (void)wait_pid(static_cast<pid_t>(m_process), 0);
    m_running = false;
  }
  m_process = -1;
}

}  // namespace platform
