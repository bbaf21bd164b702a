// Windows side of ChildProcess: CreateProcessW with STARTUPINFOEX and an explicit
// PROC_THREAD_ATTRIBUTE_HANDLE_LIST, so the child inherits the three pipe ends and nothing
// else, even while other threads start children of their own. Every child is started suspended
// and put into one job of ours before it runs a single instruction, so neither it nor anything
// it starts can outlive us (see tool_job).
#include <windows.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/os_error_detail.hpp"
#include "platform/os_string.hpp"
#include "platform/process.hpp"
#include "platform/process_end_detail.hpp"
#include "platform/signals_detail.hpp"
#include "platform/spawn_guard.hpp"
#include "platform/wide_text_win32.hpp"
#include "platform/windows_command_line.hpp"

namespace platform {
namespace {

// Runs `body` and keeps whatever it throws for the owner to rethrow after joining, since no
// exception may leave a thread function.
template <typename Body>
void keep_failure(std::exception_ptr& failure, Body&& body) {
  try {
    body();
  } catch (...) {
    failure = std::current_exception();
  }
}

using detail::last_error;

HANDLE handle_of(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

class AttributeList {
 public:
  explicit AttributeList(DWORD count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    m_storage.resize(size);
    m_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
    if (!InitializeProcThreadAttributeList(m_list, count, 0, &size)) {
      m_list = nullptr;
    }
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList() {
    if (m_list != nullptr) {
      DeleteProcThreadAttributeList(m_list);
    }
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return m_list; }

 private:
  std::string m_storage;
  LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

std::wstring system_dir(UINT (*query)(LPWSTR, UINT)) {
  std::wstring buffer(MAX_PATH, L'\0');
  UINT n = query(buffer.data(), static_cast<UINT>(buffer.size()));
  if (n >= buffer.size()) {
    buffer.resize(n);
    n = query(buffer.data(), static_cast<UINT>(buffer.size()));
  }
  buffer.resize(n < buffer.size() ? n : 0);
  return buffer;
}

UINT windows_directory(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }

// The job that holds every child we start. Its one handle is ours, never inherited, and never
// closed by us: the system closes it as this process ends, however it ends (a crash, a kill
// from outside), and JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE then ends every process in the job.
// Null when the system refuses a job; children then run outside one.
HANDLE tool_job() {
  static const HANDLE job = [] {
    HANDLE created = CreateJobObjectW(nullptr, nullptr);
    if (created == nullptr) {
      return HANDLE{nullptr};
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // No JOB_OBJECT_LIMIT_BREAKAWAY_OK: a tool that starts a process with
    // CREATE_BREAKAWAY_FROM_JOB gets ERROR_ACCESS_DENIED (from this job, and from the tool's own
    // job nested in it, which allows no breakaway either), so everything a tool starts stays in
    // the job and ends with it.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
      CloseHandle(created);
      return HANDLE{nullptr};
    }
    return created;
  }();
  return job;
}
UINT system_directory(LPWSTR buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }

// Ends a child started suspended that cannot be let run, and returns the error that stopped it.
std::error_code abandon_suspended(const PROCESS_INFORMATION& info) {
  const std::error_code error = last_error();
  TerminateProcess(info.hProcess, 1);
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return error;
}

}  // namespace

std::uint64_t current_process_id() { return GetCurrentProcessId(); }

std::vector<std::filesystem::path> system_search_dirs() {
  std::vector<std::filesystem::path> dirs;
  for (const auto query : {system_directory, windows_directory}) {
    const std::wstring dir = system_dir(query);
    if (!dir.empty()) {
      dirs.emplace_back(dir);
    }
  }
  return dirs;
}

std::variant<ChildProcess, std::error_code> ChildProcess::spawn_with(
    const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const EnvironmentEntries& environment, const std::filesystem::path& directory,
    StandardPipes pipes) {
  // Handles named in the handle list must be inheritable; our own ends stay non-inheritable.
  HANDLE inherited[3] = {handle_of(pipes.input.read_end.get()),
                         handle_of(pipes.output.write_end.get()),
                         handle_of(pipes.error.write_end.get())};
  for (HANDLE handle : inherited) {
    if (!SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      return last_error();
    }
  }
  AttributeList attributes(1);
  if (attributes.get() == nullptr) {
    return last_error();
  }
  if (!UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    return last_error();
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = inherited[0];
  startup.StartupInfo.hStdOutput = inherited[1];
  startup.StartupInfo.hStdError = inherited[2];
  startup.lpAttributeList = attributes.get();

  std::wstring application = program.wstring();
  std::wstring command_line;
  if (const std::string script = os_string_of(program); is_batch_file(script)) {
    // Windows would run a batch file through cmd.exe with our command line, read by cmd.exe's
    // rules: cmd.exe is started here with a line quoted for them, or not at all.
    const std::optional<std::string> line = windows_batch_command_line(script, arguments);
    if (!line) {
      return make_error_code(ProcessErrc::UnsafeBatchArgument);
    }
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
      return last_error();
    }
    application = std::wstring(system, length) + L"\\cmd.exe";
    command_line = wide(*line);
  } else {
    command_line = wide(windows_command_line(script, arguments));
  }
  const std::u16string block = windows_environment_block(environment);
  std::wstring environment_block(block.begin(), block.end());
  const std::wstring directory_text = directory.wstring();

  // Until the child's cleanup is registered below, a crash cleanup waits for this spawn.
  const SpawnGuard spawn_guard;
  PROCESS_INFORMATION info{};
  // Wine's server, with many processes starting at once, now and then refuses a start with
  // ERROR_INTERNAL_ERROR that the same call makes a moment later; on Windows the code means a
  // fault no caller can mend, so a few more tries cost nothing there.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED,
                       environment_block.data(),
                       directory_text.empty() ? nullptr : directory_text.c_str(),
                       &startup.StartupInfo, &info)) {
      break;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) {
      return last_error();
    }
  }
  // A child outside the job would outlive a runner killed from outside, and a stop would end
  // only the child itself, not what it starts: a refused assignment (an outer job that forbids
  // nesting, before Windows 8) ends the child before it ran and fails the start.
  if (HANDLE job = tool_job(); job != nullptr && !AssignProcessToJobObject(job, info.hProcess)) {
    return abandon_suspended(info);
  }
  // A job of the child's own, nested in the tools' job, lets a deadline end this tool with what
  // it started and leave the other tools running. Where nesting is refused (before Windows 8)
  // the deadline ends the child alone.
  UniqueHandle tree(reinterpret_cast<std::intptr_t>(CreateJobObjectW(nullptr, nullptr)));
  if (tree.get() == 0) {
    static_cast<void>(tree.release());
  } else if (!AssignProcessToJobObject(handle_of(tree.get()), info.hProcess)) {
    tree.reset();
  }
  if (ResumeThread(info.hThread) == static_cast<DWORD>(-1)) {
    return abandon_suspended(info);
  }
  CloseHandle(info.hThread);
  return started(reinterpret_cast<std::intptr_t>(info.hProcess), std::move(pipes), std::move(tree));
}

namespace {

// Ends a child with what it started: its own job when it has one (which also ends the child),
// then the child itself in case the job was refused.
void end_with_tree(HANDLE process, const UniqueHandle& tree) {
  detail::end_tool(reinterpret_cast<std::intptr_t>(process), tree ? tree.get() : -1);
}

// True when no process of `job` runs any more, or when the job cannot be asked (nothing to
// wait for then).
bool job_is_empty(HANDLE job) noexcept {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  return !QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                    sizeof accounting, nullptr) ||
         accounting.ActiveProcesses == 0;
}

// Ends what a tool that has returned left in its own job (a process holding a file in its
// home, with no pipe to show it) and waits until the job is empty, within `bound`; past it the
// run returns all the same, and the owner's removal of the home meets what is still held.
void end_leftovers(const UniqueHandle& tree, std::chrono::milliseconds bound) {
  if (!tree) {
    return;
  }
  const HANDLE job = handle_of(tree.get());
  if (job_is_empty(job)) {
    return;
  }
  TerminateJobObject(job, 1);
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!job_is_empty(job) && std::chrono::steady_clock::now() < until) {
    Sleep(5);
  }
}

}  // namespace

std::variant<ProcessEnd, std::error_code> ChildProcess::wait_end(
    std::optional<std::chrono::milliseconds> limit) {
  if (!m_running) {
    return std::error_code(ERROR_INVALID_HANDLE, std::system_category());
  }
  HANDLE process = handle_of(m_process);
  DWORD timeout = INFINITE;
  if (limit) {
    const auto count = limit->count() < 0 ? 0 : limit->count();
    timeout = count >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(count);
  }
  DWORD result = WaitForSingleObject(process, timeout);
  const bool timed_out = result == WAIT_TIMEOUT;
  if (timed_out) {
    end_with_tree(process, m_tree);
    result = WaitForSingleObject(process, INFINITE);
  }
  if (result != WAIT_OBJECT_0) {
    return last_error();
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) {
    return last_error();
  }
  m_running = false;
  // The handle stays open until release_process, so the cleanup still names this process.
  m_ended_by_runner = m_ended_by_runner || m_exit_cleanup.ended_by_runner();
  const auto status = static_cast<std::uint32_t>(code);
  if (timed_out) {
    return ProcessEnd{ProcessEnd::Kind::TimeLimit, status, status, {}};
  }
  if (m_ended_by_runner) {
    return ProcessEnd{ProcessEnd::Kind::Runner, status, status, {}};
  }
  if (is_exception_code(status)) {
    return ProcessEnd{ProcessEnd::Kind::Exception, status, status, {}};
  }
  return ProcessEnd{ProcessEnd::Kind::Exited, status, status, {}};
}

namespace {

// The drain threads' side of communicate_end: how many have finished, and each one's own thread
// handle, so that a deadline can cancel a read that nothing else ends (a process that broke away
// from the job holds the pipe).
class Drains {
 public:
  Drains() = default;
  Drains(const Drains&) = delete;
  Drains& operator=(const Drains&) = delete;
  ~Drains() {
    for (HANDLE thread : m_threads) {
      if (thread != nullptr) {
        CloseHandle(thread);
      }
    }
  }

  // Called first by drain thread `index`.
  void started(std::size_t index) {
    HANDLE thread = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    const std::lock_guard lock(m_mutex);
    m_threads[index] = thread;
  }
  // Called last by each drain thread, whatever its read gave.
  void finished() {
    const std::lock_guard lock(m_mutex);
    ++m_finished;
    m_changed.notify_all();
  }
  bool cancelled() const { return m_cancelled.load(); }
  // True when both have finished by `until`.
  bool finished_by(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_until(lock, until, [this] { return m_finished == 2; });
  }
  // Cancels the reads still blocked, again until both have finished (a cancel that comes before
  // the read starts is lost), within `bound`.
  void cancel_within(std::chrono::milliseconds bound) {
    m_cancelled.store(true);
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
      {
        const std::lock_guard lock(m_mutex);
        for (HANDLE thread : m_threads) {
          if (thread != nullptr) {
            CancelSynchronousIo(thread);
          }
        }
      }
      const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
      if (finished_by(next) || next >= until) {
        return;
      }
    }
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_finished = 0;
  std::array<HANDLE, 2> m_threads{};
  std::atomic<bool> m_cancelled{false};
};

}  // namespace

std::variant<ProcessEnd, std::error_code> ChildProcess::communicate_end(
    const std::optional<std::string>& input, std::string& out, std::string& err,
    std::optional<std::chrono::milliseconds> limit) {
  if (!m_running) {
    return std::make_error_code(std::errc::no_child_process);
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit.value_or(std::chrono::milliseconds(0));
  UniqueHandle to_child = std::move(m_stdin);
  const UniqueHandle from_out = std::move(m_stdout);
  const UniqueHandle from_err = std::move(m_stderr);
  std::exception_ptr out_failure;
  std::exception_ptr err_failure;
  std::exception_ptr in_failure;
  std::variant<ProcessEnd, std::error_code> waited = ProcessEnd{};
  Drains drains;
  {
    // Anonymous pipes have no waiting on several at once here: a thread per stream. A failed
    // read leaves that stream empty rather than half-read; a read cancelled at the deadline
    // keeps what it read.
    const auto drain = [&drains](std::size_t index, const UniqueHandle& from, std::string& into,
                                 std::exception_ptr& failure) {
      keep_failure(failure, [&] {
        drains.started(index);
        if (read_all(from, into) && !drains.cancelled()) {
          into.clear();
        }
      });
      drains.finished();
      // The tools a stop or a crash ends close their pipes just as the process ends.
      detail::park_while_ending();
    };
    std::jthread out_drain([&] { drain(0, from_out, out, out_failure); });
    std::jthread err_drain([&] { drain(1, from_err, err, err_failure); });
    std::optional<std::jthread> feeder;
    // Declared after the drains and the feeder so that it is destroyed first: should anything
    // below throw, the child dies before they are joined, or they would wait for it forever.
    struct KillOnUnwind {
      ChildProcess& child;
      ~KillOnUnwind() { child.terminate(); }
    } kill_on_unwind{*this};

    if (input && !input->empty()) {
      // The feeder runs while the child is awaited, so a time limit also ends a tool that never
      // reads its input. Its write errors (a tool that exits without reading) are ignored on
      // purpose.
      feeder.emplace([&] {
        keep_failure(in_failure, [&] {
          (void)write_all(to_child, *input);
          to_child.reset();
        });
        detail::park_while_ending();
      });
    } else {
      // Without input the tool must see end-of-input at once, not wait on us.
      to_child.reset();
    }
    waited = wait_end(limit);
    if (std::holds_alternative<std::error_code>(waited)) {
      terminate();
    } else if (limit) {
      // The tool has ended; what it started may still hold its output. The deadline holds for
      // them too: the tool's job goes, and a read that still does not end is cancelled.
      ProcessEnd& end = std::get<ProcessEnd>(waited);
      if (end.kind != ProcessEnd::Kind::TimeLimit && !drains.finished_by(deadline)) {
        end_with_tree(handle_of(m_process), m_tree);
        end = ProcessEnd{ProcessEnd::Kind::TimeLimit, end.status, 1, {}};
      }
      if (end.kind == ProcessEnd::Kind::TimeLimit &&
          !drains.finished_by(Clock::now() + time_limit_grace / 2)) {
        drains.cancel_within(time_limit_grace / 4);
      }
    }
  }
  // The run has returned: the output read to its end, or the deadline handled. What the tool
  // left in its job goes now, before its owner removes the home (a deadline's end keeps
  // within time_limit_grace: half, a quarter, and this quarter).
  end_leftovers(m_tree, time_limit_grace / 4);
  for (const std::exception_ptr& failure : {in_failure, out_failure, err_failure}) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
  return waited;
}

std::uint64_t ChildProcess::id() const { return GetProcessId(handle_of(m_process)); }

void ChildProcess::terminate() {
  if (m_running) {
    end_with_tree(handle_of(m_process), m_tree);
  }
}

void ChildProcess::release_process() {
  if (m_process != -1) {
    m_exit_cleanup = ExitCleanup();
    if (m_running) {
      // Nobody waited: terminate rather than wait, so a destructor never blocks on a hung child.
      end_with_tree(handle_of(m_process), m_tree);
      WaitForSingleObject(handle_of(m_process), INFINITE);
      m_running = false;
    }
    CloseHandle(handle_of(m_process));
    m_process = -1;
  }
}

namespace detail {

void crash_end_tool_trees() noexcept {
  HANDLE job = tool_job();
  if (job == nullptr) {
    return;
  }
  // TerminateJobObject only starts the end; a file that a tool still holds open keeps its
  // directory tree, so wait until the job is empty. Bounded well inside the 5 s the system
  // allows a console close, and in a stop by its one deadline, with room for the trees.
  TerminateJobObject(job, 1);
  for (int waited_ms = 0; waited_ms < 2500 && detail::cleanup_wait_ms(10) > 0; waited_ms += 10) {
    if (job_is_empty(job)) {
      return;
    }
    Sleep(10);
  }
}

}  // namespace detail
}  // namespace platform
