#include <cerrno>
#include <unistd.h>

#include "platform/std_streams.hpp"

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

std::error_code write_stdout(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }
std::error_code write_stderr(std::string_view bytes) { return write_all(STDERR_FILENO, bytes); }

}  // namespace platform
