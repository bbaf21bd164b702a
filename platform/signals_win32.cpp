// Windows stop requests and crashes. Console control events arrive on a thread the system
// starts, so the callback runs there directly. An unhandled exception is named and cleaned up
// on a fresh thread, since the faulting one may have overflowed its stack; abort() raises the C
// runtime's SIGABRT, which gets a handler of its own.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "platform/process_end.hpp"
#include "platform/signals.hpp"
#include "platform/signals_detail.hpp"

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
    case CTRL_LOGOFF_EVENT:
      return "logoff";
    default:
      return "shutdown";
  }
}

std::atomic<int> stop_requests{0};
std::function<void(StopSignal)>* stop_callback = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  if (stop_requests.fetch_add(1) == 0) {
    (*stop_callback)(StopSignal{static_cast<int>(event), event_name(event)});
  } else {
    TerminateProcess(GetCurrentProcess(), interrupted_status);
  }
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    // The system ends the process as soon as this returns (or after its grace period): let
    // the run end it itself meanwhile.
    Sleep(INFINITE);
  }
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

std::atomic<DWORD> crashing_thread{0};

struct CrashWork {
  DWORD code;
  DWORD thread;
};

DWORD WINAPI report_crash(LPVOID raw) {
  const auto* work = static_cast<const CrashWork*>(raw);
  char storage[128];
  FixedText what(storage);
  what << "crashed with exception ";
  what.hex32(work->code) << " (" << exception_text(work->code) << ")";
  detail::write_crash_line(what.view(), work->thread);
  run_crash_cleanups();
  return 0;
}

// True for the first crashing thread, which reports; another one waits for the end, and the
// first one crashing again inside its report goes straight on to the end.
bool first_to_crash() {
  const DWORD self = GetCurrentThreadId();
  DWORD expected = 0;
  if (crashing_thread.compare_exchange_strong(expected, self)) {
    return true;
  }
  if (expected != self) {
    Sleep(INFINITE);
  }
  return false;
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (first_to_crash()) {
    CrashWork work{code, GetCurrentThreadId()};
    HANDLE helper = CreateThread(nullptr, SIZE_T{256} * 1024, report_crash, &work, 0, nullptr);
    if (helper != nullptr) {
      WaitForSingleObject(helper, 10000);
      CloseHandle(helper);
    } else {
      report_crash(&work);
    }
  }
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

extern "C" void on_abort_signal(int) {
  if (first_to_crash()) {
    detail::write_crash_line("crashed with SIGABRT (aborted)", GetCurrentThreadId());
    run_crash_cleanups();
  }
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

}  // namespace

struct InterruptWatch::State {
  std::function<void(StopSignal)> on_stop;
  bool installed = false;
};

InterruptWatch::InterruptWatch(std::function<void(StopSignal)> on_stop)
    : m_state(std::make_unique<State>()) {
  m_state->on_stop = std::move(on_stop);
  stop_callback = &m_state->on_stop;
  m_state->installed = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

InterruptWatch::~InterruptWatch() {
  if (m_state->installed) {
    SetConsoleCtrlHandler(on_console_event, FALSE);
  }
}

void end_by_signal(StopSignal) {
  run_exit_cleanups();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), interrupted_status);
  ExitProcess(interrupted_status);
}

struct CrashNote::AltStack {};

CrashNote::CrashNote(std::string_view name) : m_slot(detail::note_running_test(name)) {
  // Room for the exception filter to start its helper thread after a stack overflow.
  ULONG guarantee = 32 * 1024;
  SetThreadStackGuarantee(&guarantee);
}

CrashNote::~CrashNote() { detail::forget_running_test(m_slot); }

struct CrashWatch::State {
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
  void (*previous_abort)(int) = SIG_DFL;
};

CrashWatch::CrashWatch() : m_state(std::make_unique<State>()) {
  m_state->previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
  m_state->previous_abort = std::signal(SIGABRT, on_abort_signal);
  ULONG guarantee = 32 * 1024;
  SetThreadStackGuarantee(&guarantee);
}

CrashWatch::~CrashWatch() {
  SetUnhandledExceptionFilter(m_state->previous_filter);
  std::signal(SIGABRT, m_state->previous_abort == SIG_ERR ? SIG_DFL : m_state->previous_abort);
}

}  // namespace platform
