// Windows stop requests and crashes. Console control events arrive on a thread the system
// starts, so the callback runs there directly. An unhandled exception is named and cleaned up
// on a fresh thread, since the faulting one may have overflowed its stack; abort() raises the C
// runtime's SIGABRT, which gets a handler of its own.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "platform/crash_watch.hpp"
#include "platform/exit_cleanup.hpp"
#include "platform/signals_detail.hpp"
#include "platform/stop_request_watch.hpp"
#include "platform/thread.hpp"
#include "platform/utf8.hpp"

namespace platform {
namespace {

// STATUS_CONTROL_C_EXIT: how Windows reports a console program ended by Ctrl+C.
constexpr DWORD interrupted_status = 0xC000013Au;

std::string_view event_name(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "Ctrl+C";
    case CTRL_BREAK_EVENT:
      return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
      return "console close";
    default:
      return "shutdown";
  }
}

std::atomic<int> stop_requests{0};
std::function<void(StopRequest)>* stop_callback = nullptr;
// The thread that ran the first request's callback (Ctrl+C, Ctrl+Break), which then ends.
std::atomic<HANDLE> stop_thread{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      // CTRL_LOGOFF_EVENT among them: the documentation says a console program must not stop
      // on it, since it comes when any user logs off (a service's runner would stop too).
      return FALSE;
  }
  const bool closing = event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT;
  if (stop_requests.fetch_add(1) == 0) {
    detail::mark_stop_begun();
    HANDLE self = nullptr;
    if (!closing && DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                    &self, SYNCHRONIZE, FALSE, 0)) {
      stop_thread.store(self);
    }
    (*stop_callback)(StopRequest{static_cast<int>(event), event_name(event)});
  } else {
    // A second request skips the orderly end, never the fast cleanup.
    run_last_cleanups();
    TerminateProcess(GetCurrentProcess(), interrupted_status);
  }
  if (closing) {
    // The system ends the process as soon as this returns (or after its grace period): let
    // the run end it itself meanwhile.
    Sleep(INFINITE);
  }
  // Returns, so that the system can call the handlers for a second Ctrl+C: it calls them under
  // a lock, on a new thread for each event.
  return TRUE;
}

std::string_view exception_text(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "integer division by zero";
    case EXCEPTION_IN_PAGE_ERROR:
      return "in-page error";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "misaligned data";
    default:
      return "unhandled exception";
  }
}

// What GCC's unwinder raises, continuably, when no handler takes a C++ exception: the filter
// resumes it (EXCEPTION_CONTINUE_EXECUTION), so the throw returns to std::terminate and its
// handler names the crash. Searching on would reach the system's default handling instead (an
// error dialog or debugger, no line, no cleanup), on any thread whose base no C++ frame guards.
constexpr DWORD uncaught_cxx_exception = 0x20474343u;

LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

struct CrashWork {
  DWORD code;
  std::uint64_t thread;
  std::string_view culprit;
};

// Runs on a fresh thread with a stack of its own. The line's names are taken before the cleanups
// end the tools (and so the tests it names); it is written after them, from a fixed buffer,
// straight to the standard error handle: the crashed thread may hold the streams' lock.
DWORD WINAPI report_crash(LPVOID raw) {
  const auto* work = static_cast<const CrashWork*>(raw);
  char what_storage[128];
  FixedText what(what_storage);
  what << "crashed with exception ";
  what.hex32(work->code) << " (" << exception_text(work->code) << ")";
  static char line_storage[detail::crash_line_capacity];
  FixedText line(line_storage);
  detail::compose_crash_line(line, what.view(), work->culprit, work->thread);
  run_crash_cleanups();
  detail::write_crash_text(line.view());
  return 0;
}

// True for the first crashing thread, which reports; another one waits for the end, and the
// first one crashing again inside its report (or after report_terminate) goes on to the end.
bool first_to_crash() {
  const detail::CrashClaim claim = detail::claim_crash(current_thread_key());
  if (claim == detail::CrashClaim::Other) {
    Sleep(INFINITE);
  }
  return claim == detail::CrashClaim::First;
}

void report_on_helper(DWORD code) {
  if (first_to_crash()) {
    // Read here: the note belongs to the crashed thread, not to the helper.
    CrashWork work{code, current_thread_key(), CrashNote::current()};
    HANDLE helper = CreateThread(nullptr, SIZE_T{256} * 1024, report_crash, &work, 0, nullptr);
    if (helper != nullptr) {
      // The line comes after the cleanups: a slow removal (hundreds of trees, a file system
      // that answers slowly) must not cost it. Bounded all the same, so a stuck one cannot
      // keep a crashed process alive.
      WaitForSingleObject(helper, 120000);
      CloseHandle(helper);
    } else {
      report_crash(&work);
    }
  }
}

// A stack overflow is named before any frame's handler sees it: a handler of a frame below may
// swallow it (under Wine a thread that overflowed then ended quietly and the run went on), and
// nothing useful can resume on that thread.
LONG WINAPI on_first_chance_exception(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_STACK_OVERFLOW) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  report_on_helper(code);
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (code == uncaught_cxx_exception) {
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  report_on_helper(code);
  // The filter we replaced (the C runtime's, which turns some exceptions into signals) decides
  // next; the end is ours unless it resumes the program, so the status stays the exception's.
  if (previous_filter != nullptr && previous_filter(info) == EXCEPTION_CONTINUE_EXECUTION) {
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

extern "C" void on_abort_signal(int) {
  if (first_to_crash()) {
    static char line_storage[detail::crash_line_capacity];
    FixedText line(line_storage);
    detail::compose_crash_line(line, "crashed with SIGABRT (aborted)", CrashNote::current(),
                               current_thread_key());
    run_crash_cleanups();
    detail::write_crash_text(line.view());
  }
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

}  // namespace

struct StopRequestWatch::State {
  std::function<void(StopRequest)> on_stop;
  bool installed = false;
};

StopRequestWatch::StopRequestWatch(std::function<void(StopRequest)> on_stop)
    : m_state(std::make_unique<State>()) {
  m_state->on_stop = std::move(on_stop);
  stop_callback = &m_state->on_stop;
  m_state->installed = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

StopRequestWatch::~StopRequestWatch() {
  if (m_state->installed) {
    SetConsoleCtrlHandler(on_console_event, FALSE);
  }
}

void StopRequestWatch::start_watching() {}

void StopRequestWatch::run_pending() {}

void end_by_signal(StopRequest) {
  run_exit_cleanups();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // The thread that took Ctrl+C ends as its callback returns, at about the time the cleanups
  // end. Under Wine, a thread still in its exit when the process is terminated can take the
  // process down by SIGSEGV in place of the interrupted status; once its handle is signalled,
  // Wine is done with it.
  if (HANDLE handler = stop_thread.load(); handler != nullptr) {
    WaitForSingleObject(handler, detail::cleanup_wait_ms(1000));
  }
  TerminateProcess(GetCurrentProcess(), interrupted_status);
  ExitProcess(interrupted_status);
}

struct CrashNote::AltStack {};

// The slot of a note that only names its thread (Role::Helps).
constexpr int helper_slot = -2;

CrashNote::CrashNote(std::string_view name, Role role)
    : m_slot(role == Role::Runs ? detail::note_running_test(name) : helper_slot),
      m_outer(detail::swap_thread_note(name)) {
  // Room for the exception filter to start its helper thread after a stack overflow.
  ULONG guarantee = 32 * 1024;
  SetThreadStackGuarantee(&guarantee);
}

CrashNote::~CrashNote() {
  static_cast<void>(detail::swap_thread_note(m_outer));
  if (m_slot != helper_slot) {
    detail::forget_running_test(m_slot);
  }
}

namespace detail {

void write_crash_text(std::string_view text) noexcept {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) {
    // A console shows bytes through its code page: the text goes as UTF-16, converted in pieces
    // into a buffer of the caller's stack, since a crash may not allocate.
    char16_t wide[256];
    while (!text.empty()) {
      std::size_t used = 0;
      const std::size_t count = utf8_to_utf16_into(text, wide, used);
      const auto* rest = reinterpret_cast<const wchar_t*>(wide);
      for (std::size_t left = count; left > 0;) {
        DWORD written = 0;
        if (!WriteConsoleW(error, rest, static_cast<DWORD>(left), &written, nullptr) ||
            written == 0) {
          return;
        }
        rest += written;
        left -= written;
      }
      text.remove_prefix(used);
    }
    return;
  }
  // A pipe or a file gets the UTF-8 bytes unchanged.
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

void sleep_for_crash() noexcept { Sleep(10); }

}  // namespace detail

struct CrashWatch::State {
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
  void (*previous_abort)(int) = SIG_DFL;
  PVOID first_chance = nullptr;
};

CrashWatch::CrashWatch() : m_state(std::make_unique<State>()) {
  detail::install_terminate_handler();
  m_state->previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
  previous_filter = m_state->previous_filter;
  m_state->first_chance = AddVectoredExceptionHandler(1, on_first_chance_exception);
  m_state->previous_abort = std::signal(SIGABRT, on_abort_signal);
  ULONG guarantee = 32 * 1024;
  SetThreadStackGuarantee(&guarantee);
}

CrashWatch::~CrashWatch() {
  detail::restore_terminate_handler();
  SetUnhandledExceptionFilter(m_state->previous_filter);
  previous_filter = nullptr;
  if (m_state->first_chance != nullptr) {
    RemoveVectoredExceptionHandler(m_state->first_chance);
  }
  std::signal(SIGABRT, m_state->previous_abort == SIG_ERR ? SIG_DFL : m_state->previous_abort);
}

}  // namespace platform
