#include <unistd.h>

#include <cerrno>

#include "platform/std_streams_detail.hpp"

namespace platform {
namespace {

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return {errno, std::system_category()};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

namespace detail {

std::error_code write_std_stream(StdStream stream, std::string_view bytes) {
  return write_all(stream == StdStream::Out ? STDOUT_FILENO : STDERR_FILENO, bytes);
}

// Bytes go out as they are: nothing is ever held back.
void finish_std_streams_locked() {}

}  // namespace detail

}  // namespace platform
