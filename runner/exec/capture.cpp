#include "runner/exec/capture.hpp"

#include <iostream>
#include <streambuf>
#include <utility>

#include "platform/crash_watch.hpp"
#include "platform/std_streams.hpp"
#include "runner/exec/abort_report.hpp"

namespace runner {
namespace {

// A plain pointer, never an object with a destructor: with emulated thread-local storage (the
// mingw-w64 toolchain) a thread's storage can be freed at its exit before the destructors of its
// thread-local objects run, so such a destructor would release what it reads from freed memory.
thread_local ThreadCaptureScope* t_scope = nullptr;
const SharedCapture no_capture;

enum class Stream { Out, Err };

void write_uncaptured(Stream stream, std::string_view text) {
  // A console that refuses the text has nowhere else to report it; the test goes on.
  if (stream == Stream::Out) {
    static_cast<void>(platform::write_stdout(text));
  } else {
    static_cast<void>(platform::write_stderr(text));
  }
}

void print(Stream stream, std::string_view text) {
  if (const SharedCapture& capture = thread_capture()) {
    capture->append(text);
  } else {
    write_uncaptured(stream, text);
  }
}

// Keeps no put area, so every insertion reaches xsputn/overflow at once: output of a thread
// lands in its capture buffer in the order written, and uncaptured text is never held back in a
// buffer that an abrupt end of the process would lose.
class ThreadAwareBuffer : public std::streambuf {
 public:
  explicit ThreadAwareBuffer(Stream stream) : m_stream(stream) {}

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    print(m_stream, std::string_view(text, static_cast<std::size_t>(count)));
    return count;
  }

  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
      return traits_type::not_eof(ch);
    }
    const char c = traits_type::to_char_type(ch);
    print(m_stream, std::string_view(&c, 1));
    return ch;
  }

 private:
  Stream m_stream;
};

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
  std::lock_guard lock(m_mutex);
  m_bytes.append(bytes);
}

std::string CaptureBuffer::contents() const {
  std::lock_guard lock(m_mutex);
  return m_bytes;
}

const SharedCapture& thread_capture() {
  if (t_scope == nullptr) {
    return no_capture;
  }
  if (t_scope->m_on_demand && !t_scope->m_capture) {
    t_scope->m_capture = std::make_shared<CaptureBuffer>();
  }
  return t_scope->m_capture;
}

ThreadCaptureScope::ThreadCaptureScope(SharedCapture capture)
    : m_capture(std::move(capture)), m_outer(std::exchange(t_scope, this)) {}

ThreadCaptureScope::ThreadCaptureScope(OnDemand)
    : m_on_demand(true), m_outer(std::exchange(t_scope, this)) {}

ThreadCaptureScope::~ThreadCaptureScope() { t_scope = m_outer; }

void leave_thread_capture() { t_scope = nullptr; }

void install_capturing_streams() {
  // Never destroyed: the standard streams flush through these buffers at exit, and abandoned
  // tests may still print while the process ends.
  alignas(ThreadAwareBuffer) static unsigned char out_storage[sizeof(ThreadAwareBuffer)];
  alignas(ThreadAwareBuffer) static unsigned char err_storage[sizeof(ThreadAwareBuffer)];
  static const bool installed = [] {
    auto* out = ::new (static_cast<void*>(out_storage)) ThreadAwareBuffer(Stream::Out);
    auto* err = ::new (static_cast<void*>(err_storage)) ThreadAwareBuffer(Stream::Err);
    std::cout.flush();
    std::cout.rdbuf(out);
    std::clog.rdbuf(err);
    std::cerr.rdbuf(err);
    return true;
  }();
  static_cast<void>(installed);
}

void print_out(std::string_view text) { print(Stream::Out, text); }
void print_err(std::string_view text) { print(Stream::Err, text); }

std::jthread spawn_captured(std::function<void()> body) {
  return std::jthread(
      [capture = thread_capture(), test = platform::CrashNote::current(), body = std::move(body)] {
        // A crash here names the test that started the thread, and has a stack to be named on.
        const platform::CrashNote crash_note(test, platform::CrashNote::Role::Helps);
        const ThreadCaptureScope capture_scope(capture);
        try {
          body();
        } catch (...) {
          write_abort_report(std::current_exception());
        }
      });
}

}  // namespace runner
