#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/child_environment.hpp"
#include "platform/exit_cleanup.hpp"
#include "platform/pipe.hpp"

namespace platform {

// What to start: the program (a path, or a bare name to search for), its arguments after the
// program name, environment variables set on top of this process's environment, and variables
// taken out of it (applied after the overrides). With `env_kept`, the environment the overrides
// apply to holds only those of our variables (a clean start); `working_directory`, when not
// empty, is where the child starts (a relative one is taken from our current directory).
struct ProcessRequest {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  EnvironmentEntries env_overrides;
  std::vector<std::string> env_removals = {};
  std::optional<std::vector<std::string>> env_kept = std::nullopt;
  std::filesystem::path working_directory = {};
};

// How a child process ended, as far as the OS and its owner tell.
struct ProcessEnd {
  enum class Kind {
    Exited,     // ended on its own with the exit code `code`
    Signalled,  // POSIX: killed by the signal `code`
    Exception,  // Windows: ended by the exception `code` (an NTSTATUS such as 0xC0000005)
    TimeLimit,  // ended with what it started when its time limit passed (`code` is unused)
    Runner,     // ended by its ToolGroup's end or a stop's cleanup (`code` is unused)
  };
  Kind kind = Kind::Exited;
  std::uint32_t code = 0;
  // What wait() and communicate() return for this end: the exit code, 128+S for signal S, 1 for
  // a time limit, and for the runner's end what the OS reported.
  std::uint32_t status = 0;
  // Signalled: the signal's name ("SIGSEGV"), empty for one without a common name.
  std::string_view signal_name = {};
};

// True for a Windows exit code that is an exception's status rather than a program's own code:
// an error NTSTATUS of the system's facility (0xC000xxxx) or a breakpoint or single step.
bool is_exception_code(std::uint32_t code);

// How long after a time limit passes a run still takes at most: the end of the child and what it
// started, the rest of its output already in the pipes, and the reaping.
inline constexpr std::chrono::milliseconds time_limit_grace{1000};

// Errors of the process start that the OS does not report itself. UnsafeBatchArgument: a batch
// file (Windows) was given an argument that cmd.exe cannot take unchanged and inert
// (unsafe_batch_argument in windows_command_line.hpp); nothing was started.
enum class ProcessErrc { ProgramNotFound = 1, UnsafeBatchArgument };
const std::error_category& process_category();
std::error_code make_error_code(ProcessErrc code);

// A started child process whose three standard streams are pipes to us. Move-only; a child that
// nobody waited for is killed and reaped by the destructor, so none outlives its owner.
class ChildProcess {
 public:
  // Starts `request` in its working directory (else this process's current directory) with only
  // the three pipe ends inherited; a working directory that is none fails the start with the
  // OS's error. A program with a directory part is started as it is (on Windows ".exe" is added
  // when it lacks it and that file exists); a bare name is searched for in the overridden PATH,
  // the running executable's directory, the system directories (Windows) and our own PATH,
  // never the current directory; nothing found gives ProcessErrc::ProgramNotFound.
  // On POSIX the child leads a session (so a process group) of its own, without a controlling
  // terminal, which terminate, a time limit and the exit cleanups end whole; on Linux what it
  // leaves outside that group is adopted and ended by the cleanups (process_end_detail.hpp), and
  // the child is also killed when the calling thread ends, so start
  // it on the thread that waits for it. On Windows it runs in the tools' job. It joins the
  // calling thread's ToolGroup, if any.
  static std::variant<ChildProcess, std::error_code> start(const ProcessRequest& request);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Our ends of the child's standard input, output and error; take them with std::move.
  UniqueHandle& stdin_pipe() { return m_stdin; }
  UniqueHandle& stdout_pipe() { return m_stdout; }
  UniqueHandle& stderr_pipe() { return m_stderr; }

  // Waits for the child to end and returns its exit status. With a limit, a child still running
  // when it passes is terminated (exit code 1) and then waited for. On POSIX a child killed by
  // signal S reports 128+S, as shells do, so a crash never reads as success.
  std::variant<std::uint32_t, std::error_code> wait(
      std::optional<std::chrono::milliseconds> limit = std::nullopt);

  // Writes `input` to the child's standard input and closes it (at once without input; a child
  // that stops reading ends the writing, unreported) while reading its output and error to their
  // ends into `out` and `err`, then waits for it as wait(limit) does, the limit counted from the
  // call. A failed read leaves that stream empty. On POSIX all of it happens on the calling thread
  // (poll); on Windows on a thread per stream. Takes the three pipe ends; an exception (memory
  // ran out) leaves the child to the destructor.
  std::variant<std::uint32_t, std::error_code> communicate(
      const std::optional<std::string>& input, std::string& out, std::string& err,
      std::optional<std::chrono::milliseconds> limit = std::nullopt);
  // communicate, telling how the child ended. With a limit the deadline holds whether or not
  // the child itself has ended: when it passes with the output still open (a process the child
  // started holds it), the child and what it started are ended (POSIX: its process group;
  // Windows: its job), reading stops, and the end is TimeLimit; the call returns within
  // time_limit_grace of the deadline. Without one the output is read to its end. On Windows,
  // once the output is read or the deadline handled, what the child left in its own job (a
  // process that holds a file, no pipe) is ended and waited for, within a quarter of
  // time_limit_grace, so the owner can remove the child's home; the end stays the child's.
  std::variant<ProcessEnd, std::error_code> communicate_end(
      const std::optional<std::string>& input, std::string& out, std::string& err,
      std::optional<std::chrono::milliseconds> limit = std::nullopt);

  // Terminates the child if it has not been waited for yet; failures are ignored (it may have
  // ended on its own).
  void terminate();

  // The operating system's identifier of the child.
  std::uint64_t id() const;

 private:
  ChildProcess() = default;
  static std::variant<ChildProcess, std::error_code> spawn(
      const std::filesystem::path& program, const std::vector<std::string>& arguments,
      const EnvironmentEntries& environment, const std::filesystem::path& directory);
  // The per-platform half of spawn: starts `program` in `directory` with the child's ends of
  // `pipes` as its standard streams.
  static std::variant<ChildProcess, std::error_code> spawn_with(
      const std::filesystem::path& program, const std::vector<std::string>& arguments,
      const EnvironmentEntries& environment, const std::filesystem::path& directory,
      StandardPipes pipes);
  // The end of every successful spawn: owns the started `process` (a pid, a process HANDLE) and
  // its `tree` (Windows: a job of its own, or none), registers its exit cleanup, keeps our ends
  // of `pipes` and closes the child's.
  static ChildProcess started(std::intptr_t process, StandardPipes pipes,
                              UniqueHandle tree = UniqueHandle());
  void release_process();
  // wait(), telling how the child ended.
  std::variant<ProcessEnd, std::error_code> wait_end(
      std::optional<std::chrono::milliseconds> limit);
  // Drops the exit cleanup before the child is reaped, noting whether the runner ended it.
  void drop_exit_cleanup();

  std::intptr_t m_process = -1;  // a pid on POSIX, a process HANDLE on Windows
  bool m_running = false;        // started and not yet reaped
  // Terminates the child if the process ends early (a fail-fast stop abandons running tests);
  // dropped before the child is reaped, so it never signals a recycled process id.
  ExitCleanup m_exit_cleanup;
  // Set when the exit cleanup is dropped: ToolGroup::end_tools or a stop's cleanup ended the child.
  bool m_ended_by_runner = false;
  // Windows: the child's own job inside the tools' job, which a ToolGroup's end terminates, so
  // a deadline ends what the child started too. Empty on POSIX (the process group does that).
  UniqueHandle m_tree;
  UniqueHandle m_stdin;
  UniqueHandle m_stdout;
  UniqueHandle m_stderr;
};

// The operating system's identifier of the calling process.
std::uint64_t current_process_id();

// The directories searched for a bare program name after the running executable's directory:
// the system and Windows directories on Windows, none on POSIX.
std::vector<std::filesystem::path> system_search_dirs();

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::ProcessErrc> : std::true_type {};
