#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace runner {

// What a test printed while capture was on. Shared by the test's worker and every thread the
// test starts; the lock is held for one append or one copy, never across I/O.
class CaptureBuffer {
 public:
  void append(std::string_view bytes);
  std::string contents() const;

 private:
  mutable std::mutex m_mutex;
  std::string m_bytes;
};

using SharedCapture = std::shared_ptr<CaptureBuffer>;

// The calling thread's capture target; null when its output goes to the real streams. Makes
// the buffer of a scope that captures on demand.
const SharedCapture& thread_capture();

// Sends the calling thread's output into `capture` while it lives (a null one: to the real
// streams), then back where it went before; scopes nest. The thread-local state is a plain
// pointer to the scope: the target's owner is this scope on the thread's stack.
class ThreadCaptureScope {
 public:
  // Captures into a buffer made when the thread first prints or asks for its target: a test
  // that prints nothing costs its thread no allocation.
  struct OnDemand {};

  explicit ThreadCaptureScope(SharedCapture capture);
  explicit ThreadCaptureScope(OnDemand);
  ThreadCaptureScope(const ThreadCaptureScope&) = delete;
  ThreadCaptureScope& operator=(const ThreadCaptureScope&) = delete;
  ~ThreadCaptureScope();

  // The buffer; null when none was given or made.
  const SharedCapture& buffer() const { return m_capture; }

 private:
  friend const SharedCapture& thread_capture();

  SharedCapture m_capture;
  bool m_on_demand = false;
  ThreadCaptureScope* m_outer;
};

// Sends the calling thread's output to the real streams from now on, whatever scope is open:
// for a thread that ends the process.
void leave_thread_capture();

// Makes std::cout, std::clog and std::cerr thread-aware (once per process; later calls do
// nothing): a thread with a capture target writes into it, in the order written, and every other
// thread writes straight to standard output or standard error, unbuffered.
void install_capturing_streams();

// The runner's printing functions: into the calling thread's capture target, else straight to
// standard output / standard error.
void print_out(std::string_view text);
void print_err(std::string_view text);

// Starts a thread that shares the caller's capture target, so what it prints lands in the same
// test's output, and its crash note: a crash on it names the caller's test (platform::CrashNote).
// An exception that leaves `body` writes the thread's abort report and ends only that thread.
std::jthread spawn_captured(std::function<void()> body);

}  // namespace runner
