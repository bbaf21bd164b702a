#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/alt_stack_posix.hpp"
#include "platform/thread.hpp"

namespace platform {

struct Thread::State {
  std::function<void()> body;
  std::string os_name;
  // The thread's alternate signal stack for its whole life, so that a test's crash note makes
  // none: the thread never removes it, and the state outlives the thread unless nobody joins it.
  detail::AltStackBlock alt_stack;
  std::shared_ptr<State> self;  // keeps the state alive until the thread has taken it over
  pthread_t handle{};
  bool ended_by_exception = false;
};

namespace {

// Linux keeps 16 bytes for a thread name, the terminating NUL included.
constexpr std::size_t max_name_bytes = 15;

extern "C" void* thread_entry(void* raw) {
  std::shared_ptr<Thread::State> state = std::move(static_cast<Thread::State*>(raw)->self);
  detail::install_thread_alt_stack(state->alt_stack);
  if (!state->os_name.empty()) {
    // A name the OS refuses only costs the debugger view; the runner keeps the full name itself.
    static_cast<void>(pthread_setname_np(pthread_self(), state->os_name.c_str()));
  }
  try {
    state->body();
  } catch (...) {
    state->ended_by_exception = true;
  }
  return nullptr;
}

}  // namespace

bool Thread::join() {
  if (!m_state) {
    return false;
  }
  // pthread_join fails only for a thread that is not joinable, which the owner rules out.
  static_cast<void>(pthread_join(m_state->handle, nullptr));
  const bool ended = m_state->ended_by_exception;
  m_state.reset();
  return ended;
}

void Thread::abandon() {
  if (m_state) {
    static_cast<void>(pthread_detach(m_state->handle));
    m_state.reset();
  }
}

std::variant<Thread, std::error_code> start_thread(std::string_view name, std::size_t stack_size,
                                                   std::function<void()> body) {
  auto state = std::make_shared<Thread::State>();
  state->body = std::move(body);
  state->os_name = std::string(shorten_thread_name(name, max_name_bytes));
  state->alt_stack = detail::AltStackBlock::take_for_new_thread();
  pthread_attr_t attributes;
  if (const int rc = pthread_attr_init(&attributes); rc != 0) {
    return std::error_code(rc, std::system_category());
  }
  // Below the platform's minimum the request is refused; keep the default size then.
  static_cast<void>(pthread_attr_setstacksize(&attributes, stack_size));
  state->self = state;
  const int rc = pthread_create(&state->handle, &attributes, thread_entry, state.get());
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    state->self.reset();
    return std::error_code(rc, std::system_category());
  }
  return Thread(std::move(state));
}

bool is_would_block(const std::error_code& error) {
  return error.category() == std::system_category() && error.value() == EAGAIN;
}

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

// glibc's pthread_t is the address of the thread's own control block, read from the thread
// register without a call into the kernel (and so async-signal-safe there).
std::uint64_t current_thread_key() noexcept {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pthread_self()));
}

}  // namespace platform
