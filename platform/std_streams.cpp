#include "platform/std_streams.hpp"

#include <mutex>

#include "platform/std_streams_detail.hpp"

namespace platform {
namespace {

// One lock for both streams: a report line on standard output and an abort report on standard
// error must not cut into each other either. Recursive, so a thread that holds it for good
// (hold_std_streams_until_exit) still writes its own last words.
std::recursive_mutex& streams_lock() {
  static std::recursive_mutex lock;
  return lock;
}

std::error_code write_locked(detail::StdStream stream, std::string_view bytes) {
  std::lock_guard lock(streams_lock());
  return detail::write_std_stream(stream, bytes);
}

}  // namespace

std::error_code write_stdout(std::string_view bytes) {
  return write_locked(detail::StdStream::Out, bytes);
}

std::error_code write_stderr(std::string_view bytes) {
  return write_locked(detail::StdStream::Err, bytes);
}

void hold_std_streams_until_exit() { streams_lock().lock(); }

}  // namespace platform
