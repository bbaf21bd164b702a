#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fs.hpp"

namespace platform {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

std::filesystem::path temp_directory() {
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != '\0') {
    return dir;
  }
  return "/tmp";
}

std::error_code create_directory_exclusive(const std::filesystem::path& path) {
  // 0700: the directory usually sits in a world-writable /tmp and holds a private home.
  if (::mkdir(path.c_str(), S_IRWXU) != 0) {
    return last_error();
  }
  return {};
}

bool is_name_taken(const std::error_code& error) {
  return error.category() == std::system_category() &&
         (error.value() == EEXIST || error.value() == EADDRINUSE);
}

std::error_code write_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return last_error();
  }
  std::error_code result;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      result = last_error();
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // A failing close can be the first report of a failed write (NFS, full disk).
  if (::close(fd) != 0 && !result) {
    result = last_error();
  }
  return result;
}

}  // namespace platform
