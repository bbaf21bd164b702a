#include "platform/std_streams.hpp"

#include <cstdlib>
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
  // The lock first: made before the handler is registered, it is destroyed after it runs.
  static const bool finish_at_exit = (streams_lock(), std::atexit(finish_std_streams) == 0);
  static_cast<void>(finish_at_exit);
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

void finish_std_streams() {
  // An abandoned thread may hold the lock for good; then its holder has the last word.
  std::unique_lock lock(streams_lock(), std::try_to_lock);
  if (lock.owns_lock()) {
    detail::finish_std_streams_locked();
  }
}

void hold_std_streams_until_exit() { streams_lock().lock(); }

}  // namespace platform
