// POSIX signals. The stop handler only counts and writes one byte to a pipe (a self-pipe); a
// watcher thread reads it and calls back outside signal context. The crash handler runs on an
// alternate stack, formats into fixed buffers and re-raises the signal under its previous
// action, so the parent still sees the crash.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction and friends are POSIX
#include <time.h>    // NOLINT(modernize-deprecated-headers): nanosleep is POSIX
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/alt_stack_posix.hpp"
#include "platform/crash_watch.hpp"
#include "platform/exit_cleanup.hpp"
#include "platform/signals_detail.hpp"
#include "platform/stop_request_watch.hpp"
#include "platform/thread.hpp"

namespace platform {
namespace {

constexpr std::array<int, 3> stop_signals = {SIGINT, SIGTERM, SIGHUP};
// SIGQUIT (Ctrl+\) asks for an end with a core dump: a crash by request, cleaned up as one.
constexpr std::array<int, 6> fatal_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

std::string_view signal_name(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a stop signal";
  }
}

std::string_view crash_text(int number) {
  switch (number) {
    case SIGSEGV:
      return "crashed with SIGSEGV (invalid memory access)";
    case SIGBUS:
      return "crashed with SIGBUS (bus error)";
    case SIGFPE:
      return "crashed with SIGFPE (arithmetic error)";
    case SIGILL:
      return "crashed with SIGILL (illegal instruction)";
    case SIGABRT:
      return "crashed with SIGABRT (aborted)";
    case SIGQUIT:
      return "crashed with SIGQUIT (quit)";
    default:
      return "crashed with a fatal signal";
  }
}

void set_action(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, nullptr);
}

// Written by the stop handler: the pipe to the watcher, how many requests came, the first one
// and who sent it.
std::atomic<int> stop_pipe_write{-1};
std::atomic<int> stop_requests{0};
std::atomic<int> first_stop_number{0};
std::atomic<pid_t> first_stop_sender{0};

// The sender of a signal sent by kill (not by the terminal or the kernel), or 0.
pid_t sender_of(const siginfo_t* info) {
  return info != nullptr && info->si_code == SI_USER ? info->si_pid : 0;
}

// The leader of the runner's process group sending the first request again is a timeout
// wrapper passing it on to its whole group after the runner (GNU timeout makes its own group and
// does so): one request delivered twice, not a second one that should skip the orderly end.
bool repeats_the_first(int number, const siginfo_t* info) {
  const pid_t sender = sender_of(info);
  return sender != 0 && sender == ::getpgrp() && sender == first_stop_sender.load() &&
         number == first_stop_number.load();
}

extern "C" void on_stop_signal(int number, siginfo_t* info, void*) {
  const int saved = errno;
  if (stop_requests.load() > 0 && repeats_the_first(number, info)) {
    errno = saved;
    return;
  }
  if (stop_requests.load() == 0) {
    first_stop_number.store(number);
    first_stop_sender.store(sender_of(info));
  }
  if (stop_requests.fetch_add(1) == 0) {
    detail::mark_stop_begun();
    const unsigned char byte = static_cast<unsigned char>(number);
    static_cast<void>(::write(stop_pipe_write.load(), &byte, 1));
  } else {
    // The second request skips the orderly end, never the fast cleanup. The signal stays
    // blocked until this handler returns, then the default action takes it.
    run_last_cleanups();
    set_action(number, SIG_DFL);
    ::raise(number);
  }
  errno = saved;
}

std::array<struct sigaction, fatal_signals.size()> previous_crash_actions;

extern "C" void on_fatal_signal(int number, siginfo_t*, void*) {
  const int saved = errno;
  const std::uint64_t self = current_thread_key();
  const detail::CrashClaim claim = detail::claim_crash(self);
  if (claim == detail::CrashClaim::First) {
    detail::write_crash_line(crash_text(number), CrashNote::current(), self);
    run_crash_cleanups();
  } else if (claim == detail::CrashClaim::Other) {
    // Another thread is naming its crash and will end the process; wait for that.
    for (;;) {
      ::pause();
    }
  }
  // Re-raised under the action we replaced (the default, or a sanitizer's), delivered as this
  // handler returns; a fault also recurs at its instruction.
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
    if (fatal_signals[i] == number) {
      ::sigaction(number, &previous_crash_actions[i], nullptr);
    }
  }
  ::raise(number);
  errno = saved;
}

// Large enough for the crash line and the tree removal's listing buffers.
std::size_t alt_stack_size() {
  const long minimum = ::sysconf(_SC_SIGSTKSZ);
  const std::size_t wanted = std::size_t{64} * 1024;
  return minimum > 0 && static_cast<std::size_t>(minimum) > wanted
             ? static_cast<std::size_t>(minimum) + wanted
             : wanted;
}

}  // namespace

struct StopRequestWatch::State {
  std::function<void(StopRequest)> on_stop;
  int read_end = -1;
  int write_end = -1;
  std::array<struct sigaction, stop_signals.size()> previous{};
  std::array<bool, stop_signals.size()> installed{};
  struct sigaction previous_pipe {};
  bool pipe_ignored = false;
  pthread_t watcher{};
  bool watching = false;
};

namespace {

// The watch's thread: a plain thread, not a std::thread, since a std::thread frees its start
// state on its own thread as it ends, and a thread's first free makes glibc set up an arena
// for it (a large mapping, trimmed and made writable) just before the owner's join. This one
// takes nothing from the heap unless a request comes.
extern "C" void* watch_stop_requests(void* raw) {
  const auto* state = static_cast<const StopRequestWatch::State*>(raw);
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(state->read_end, &byte, 1);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0 || byte == 0) {
      return nullptr;  // the watch is being dropped
    }
    state->on_stop(StopRequest{byte, signal_name(byte)});
  }
}

}  // namespace

StopRequestWatch::StopRequestWatch(std::function<void(StopRequest)> on_stop)
    : m_state(std::make_unique<State>()) {
  m_state->on_stop = std::move(on_stop);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return;  // no watch: the signals keep their default actions
  }
  // A full pipe must never block the handler; one byte is all it ever carries. (F_SETFL keeps
  // the access mode; only the status flags change.)
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  m_state->read_end = ends[0];
  m_state->write_end = ends[1];
  stop_pipe_write.store(ends[1]);
  // A reader that closed our standard output must end the run through the write's error (the
  // orderly end with its cleanups), not through SIGPIPE. Children get the default back.
  struct sigaction ignore_pipe {};
  ignore_pipe.sa_handler = SIG_IGN;
  sigemptyset(&ignore_pipe.sa_mask);
  m_state->pipe_ignored = ::sigaction(SIGPIPE, &ignore_pipe, &m_state->previous_pipe) == 0;
  for (std::size_t i = 0; i < stop_signals.size(); ++i) {
    struct sigaction previous {};
    ::sigaction(stop_signals[i], nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_sigaction = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    m_state->installed[i] = ::sigaction(stop_signals[i], &action, &m_state->previous[i]) == 0;
  }
}

void StopRequestWatch::start_watching() {
  if (m_state->read_end < 0 || m_state->watching) {
    return;
  }
  // As std::thread would: a run without its watch could not stop at once.
  if (const int rc = pthread_create(&m_state->watcher, nullptr, watch_stop_requests, m_state.get());
      rc != 0) {
    throw std::system_error(rc, std::system_category(), "cannot start the stop request watch");
  }
  m_state->watching = true;
}

void StopRequestWatch::run_pending() {
  if (m_state->read_end < 0 || m_state->watching) {
    return;
  }
  // The handler writes one byte for the first request only.
  pollfd pending{m_state->read_end, POLLIN, 0};
  unsigned char byte = 0;
  if (::poll(&pending, 1, 0) == 1 && (pending.revents & POLLIN) != 0 &&
      ::read(m_state->read_end, &byte, 1) == 1 && byte != 0) {
    m_state->on_stop(StopRequest{byte, signal_name(byte)});
  }
}

StopRequestWatch::~StopRequestWatch() {
  for (std::size_t i = 0; i < stop_signals.size(); ++i) {
    if (m_state->installed[i]) {
      ::sigaction(stop_signals[i], &m_state->previous[i], nullptr);
    }
  }
  if (m_state->watching) {
    const unsigned char quit = 0;
    static_cast<void>(::write(m_state->write_end, &quit, 1));
    pthread_join(m_state->watcher, nullptr);
  }
  stop_pipe_write.store(-1);
  if (m_state->pipe_ignored) {
    ::sigaction(SIGPIPE, &m_state->previous_pipe, nullptr);
  }
  for (const int fd : {m_state->read_end, m_state->write_end}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

void end_by_signal(StopRequest signal) {
  run_exit_cleanups();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  set_action(signal.number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal.number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal.number);
  // Not reached unless the signal cannot end us; end the way a shell reports it.
  ::_exit(128 + signal.number);
}

struct CrashNote::AltStack {
  std::unique_ptr<char[]> memory;
};

namespace {

// Blocks go back here for the next thread instead of to the heap (see AltStackBlock). The list
// holds as many blocks as threads ever held one at once. Never destroyed: threads abandoned by
// an early end may still return their block while the process exits.
class AltStackPool {
 public:
  static AltStackPool& instance() {
    alignas(AltStackPool) static unsigned char storage[sizeof(AltStackPool)];
    static AltStackPool* const pool = ::new (static_cast<void*>(storage)) AltStackPool;
    return *pool;
  }

  std::unique_ptr<char[]> take() {
    {
      const std::lock_guard lock(m_mutex);
      if (!m_free.empty()) {
        std::unique_ptr<char[]> memory = std::move(m_free.back());
        m_free.pop_back();
        return memory;
      }
    }
    // Left uncleared: the kernel only writes to it, and untouched pages cost nothing.
    return std::make_unique_for_overwrite<char[]>(size());
  }

  // Called from destructors: when the list cannot grow, the block is simply freed.
  void give(std::unique_ptr<char[]> memory) noexcept {
    if (!memory) {
      return;
    }
    const std::lock_guard lock(m_mutex);
    try {
      m_free.push_back(std::move(memory));
    } catch (const std::bad_alloc&) {
    }
  }

  static std::size_t size() {
    static const std::size_t bytes = alt_stack_size();
    return bytes;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::unique_ptr<char[]>> m_free;
};

// The block that install_thread_alt_stack made the calling thread's stack for its life.
thread_local const char* t_lifelong_stack = nullptr;

// Whether the threads that start_thread starts come with an alternate stack of someone else's
// (a sanitizer's): unknown (-1) until the first one asks, and the same for every later one, so
// only where they do does each thread ask again.
std::atomic<int> threads_come_with_stack{-1};

bool has_alt_stack() {
  stack_t current{};
  return ::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE);
}

void remove_alt_stack() {
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
}

// Gives the calling thread an alternate signal stack unless it has one; returns it, to be
// removed again by drop_alt_stack.
std::unique_ptr<CrashNote::AltStack> make_alt_stack() {
  if (t_lifelong_stack != nullptr || has_alt_stack()) {
    return nullptr;
  }
  auto stack = std::make_unique<CrashNote::AltStack>();
  stack->memory = AltStackPool::instance().take();
  stack_t wanted{};
  wanted.ss_sp = stack->memory.get();
  wanted.ss_size = AltStackPool::size();
  if (::sigaltstack(&wanted, nullptr) != 0) {
    AltStackPool::instance().give(std::move(stack->memory));
    return nullptr;
  }
  return stack;
}

void drop_alt_stack(std::unique_ptr<CrashNote::AltStack>& stack) {
  if (stack) {
    remove_alt_stack();
    AltStackPool::instance().give(std::move(stack->memory));
    stack.reset();
  }
}

}  // namespace

namespace detail {

AltStackBlock AltStackBlock::take_for_new_thread() {
  AltStackBlock block;
  if (threads_come_with_stack.load(std::memory_order_relaxed) != 1) {
    block.m_memory = AltStackPool::instance().take();
  }
  return block;
}

AltStackBlock& AltStackBlock::operator=(AltStackBlock&& other) noexcept {
  if (this != &other) {
    AltStackBlock dropped(std::move(*this));
    m_memory = std::move(other.m_memory);
  }
  return *this;
}

AltStackBlock::~AltStackBlock() {
  if (!m_memory) {
    return;
  }
  if (m_memory.get() == t_lifelong_stack) {
    // The thread drops its own state as it ends: nobody joins it.
    remove_alt_stack();
    t_lifelong_stack = nullptr;
  }
  AltStackPool::instance().give(std::move(m_memory));
}

void install_thread_alt_stack(const AltStackBlock& block) noexcept {
  if (block.data() == nullptr) {
    return;
  }
  // A new thread has no alternate stack unless the code that started it gave it one, and that
  // is the same for every thread: the first one asks, and a later one only where it had one.
  int known = threads_come_with_stack.load(std::memory_order_relaxed);
  if (known != 0) {
    const bool has = has_alt_stack();
    if (known < 0) {
      threads_come_with_stack.store(has ? 1 : 0, std::memory_order_relaxed);
    }
    if (has) {
      return;
    }
  }
  stack_t wanted{};
  wanted.ss_sp = block.data();
  wanted.ss_size = AltStackPool::size();
  if (::sigaltstack(&wanted, nullptr) == 0) {
    t_lifelong_stack = block.data();
  }
}

}  // namespace detail

// The slot of a note that only names its thread (Role::Helps).
constexpr int helper_slot = -2;

CrashNote::CrashNote(std::string_view name, Role role)
    : m_slot(role == Role::Runs ? detail::note_running_test(name) : helper_slot),
      m_outer(detail::swap_thread_note(name)),
      m_stack(make_alt_stack()) {}

CrashNote::~CrashNote() {
  static_cast<void>(detail::swap_thread_note(m_outer));
  if (m_slot != helper_slot) {
    detail::forget_running_test(m_slot);
  }
  drop_alt_stack(m_stack);
}

namespace detail {

void write_crash_text(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void sleep_for_crash() noexcept {
  struct timespec pause {
    0, 10'000'000
  };
  ::nanosleep(&pause, nullptr);
}

}  // namespace detail

struct CrashWatch::State {
  std::unique_ptr<CrashNote::AltStack> stack;
  std::array<bool, fatal_signals.size()> installed{};
};

CrashWatch::CrashWatch() : m_state(std::make_unique<State>()) {
  m_state->stack = make_alt_stack();
  detail::install_terminate_handler();
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    m_state->installed[i] = ::sigaction(fatal_signals[i], &action, &previous_crash_actions[i]) == 0;
    // A SIGQUIT ignored when the runner started (a background job's) stays ignored.
    if (m_state->installed[i] && fatal_signals[i] == SIGQUIT &&
        previous_crash_actions[i].sa_handler == SIG_IGN) {
      ::sigaction(SIGQUIT, &previous_crash_actions[i], nullptr);
      m_state->installed[i] = false;
    }
  }
}

CrashWatch::~CrashWatch() {
  detail::restore_terminate_handler();
  for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
    if (m_state->installed[i]) {
      ::sigaction(fatal_signals[i], &previous_crash_actions[i], nullptr);
    }
  }
  drop_alt_stack(m_state->stack);
}

}  // namespace platform
