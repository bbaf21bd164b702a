#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace platform {

// A request from outside to stop the process: SIGINT, SIGTERM or SIGHUP on POSIX; Ctrl+C,
// Ctrl+Break, closing the console or shutting down on Windows (not logging off: a console
// program started by a service would otherwise stop whenever any user logs off).
struct StopRequest {
  int number = 0;         // the signal, or the console control event
  std::string_view name;  // "SIGINT", ..., "Ctrl+C", "Ctrl+Break", "console close", ...
};

// While it lives, the first stop request calls `on_stop` once, on a thread of the watch's own
// (never inside a signal handler), and the process goes on until it ends itself, normally with
// end_by_signal; a second request runs the crash cleanups (run_crash_cleanups) and ends the
// process at once, as the signal would. On POSIX the same signal sent again by the leader of the
// process's group (a timeout wrapper signals the runner, then its whole group) is the first
// request delivered twice, and changes nothing. A signal that was ignored when the watch was made
// stays ignored (a background job keeps ignoring SIGINT). On POSIX, SIGPIPE is ignored while it
// lives: a write to a closed pipe fails with an error instead. One per process; the previous
// handling returns when it is dropped.
class StopRequestWatch {
 public:
  explicit StopRequestWatch(std::function<void(StopRequest)> on_stop);
  StopRequestWatch(const StopRequestWatch&) = delete;
  StopRequestWatch& operator=(const StopRequestWatch&) = delete;
  ~StopRequestWatch();

  // Starts the thread that runs `on_stop` for a request (POSIX; on Windows the system calls it
  // on a thread of its own). Until then a request waits, so a program that has nothing to stop
  // (a listing, the help) need not start a thread: it calls run_pending before it ends instead.
  void start_watching();
  // Runs `on_stop` on the calling thread for a request that came before start_watching.
  void run_pending();

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

// True once a stop request has come to the StopRequestWatch (set before its callback runs, and
// before any cleanup it causes ends a tool), so a test that fails afterwards can tell that its
// failure was caused by the stop.
bool stop_has_begun() noexcept;

// Runs the exit cleanups and flushes the standard streams, then ends the process as `signal`
// ends an unprepared one: its default action, raised again (POSIX), or exit status 0xC000013A
// (Windows), so the parent sees an interrupted child.
[[noreturn]] void end_by_signal(StopRequest signal);

}  // namespace platform
