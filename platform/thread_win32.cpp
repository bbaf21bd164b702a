#include <windows.h>

#include <cstring>
#include <string>

#include "platform/process_end_detail.hpp"
#include "platform/thread.hpp"
#include "platform/utf8.hpp"

namespace platform {

struct Thread::State {
  std::function<void()> body;
  std::u16string os_name;
  std::shared_ptr<State> self;  // keeps the state alive until the thread has taken it over
  HANDLE handle = nullptr;
  bool ended_by_exception = false;
};

namespace {

// WSAEWOULDBLOCK, without pulling in the socket headers.
constexpr int would_block_code = 10035;

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// SetThreadDescription exists from Windows 10 1607 on and is missing from the mingw-w64
// import libraries, so it is looked up at run time; without it threads stay unnamed to the OS.
SetThreadDescriptionFn set_thread_description() {
  static const SetThreadDescriptionFn fn = [] {
    SetThreadDescriptionFn found = nullptr;
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"); kernel != nullptr) {
      if (FARPROC proc = GetProcAddress(kernel, "SetThreadDescription"); proc != nullptr) {
        static_assert(sizeof(found) == sizeof(proc));
        std::memcpy(&found, &proc, sizeof(found));
      }
    }
    return found;
  }();
  return fn;
}

DWORD WINAPI thread_entry(LPVOID raw) {
  std::shared_ptr<Thread::State> state = std::move(static_cast<Thread::State*>(raw)->self);
  if (SetThreadDescriptionFn describe = set_thread_description();
      describe != nullptr && !state->os_name.empty()) {
    static_cast<void>(
        describe(GetCurrentThread(), reinterpret_cast<PCWSTR>(state->os_name.c_str())));
  }
  try {
    state->body();
  } catch (...) {
    state->ended_by_exception = true;
  }
  // A test abandoned by a stop or a fail-fast end may finish just as the process ends.
  detail::park_while_ending();
  return 0;
}

}  // namespace

bool Thread::join() {
  if (!m_state) {
    return false;
  }
  WaitForSingleObject(m_state->handle, INFINITE);
  CloseHandle(m_state->handle);
  const bool ended = m_state->ended_by_exception;
  m_state.reset();
  return ended;
}

void Thread::abandon() {
  if (m_state) {
    CloseHandle(m_state->handle);
    m_state.reset();
  }
}

std::variant<Thread, std::error_code> start_thread(std::string_view name, std::size_t stack_size,
                                                   std::function<void()> body) {
  auto state = std::make_shared<Thread::State>();
  state->body = std::move(body);
  state->os_name = utf8_to_utf16(name);
  state->self = state;
  // The size is a reservation, as for the main thread; committing it all up front would cost
  // real memory for every worker.
  HANDLE handle = CreateThread(nullptr, stack_size, thread_entry, state.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == nullptr) {
    const DWORD error = GetLastError();
    state->self.reset();
    return std::error_code(static_cast<int>(error), std::system_category());
  }
  state->handle = handle;
  return Thread(std::move(state));
}

bool is_would_block(const std::error_code& error) {
  return error.category() == std::system_category() && error.value() == would_block_code;
}

std::uint64_t current_thread_id() { return GetCurrentThreadId(); }

// The identifier is read from the thread's own block, without a call into the kernel.
std::uint64_t current_thread_key() noexcept { return GetCurrentThreadId(); }

}  // namespace platform
