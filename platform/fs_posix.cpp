#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/fs_detail.hpp"
#include "platform/os_error_detail.hpp"
#include "platform/os_string.hpp"

namespace platform {
namespace {

using detail::is_file_of;
using detail::last_error;

}  // namespace

std::filesystem::path system_temp_directory(const EnvSnapshot& env) {
  if (const std::optional<std::string_view> dir = env.lossless("TMPDIR"); dir && !dir->empty()) {
    return path_from_os_string(*dir);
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

namespace detail {

bool is_file_of(const struct stat& info, int fd) {
  struct stat stream {};
  return ::fstat(fd, &stream) == 0 && stream.st_dev == info.st_dev && stream.st_ino == info.st_ino;
}

TreeEntry tree_entry_at(const std::filesystem::path& path, std::error_code& error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return TreeEntry::Missing;
    }
    error = last_error();
    return TreeEntry::Other;
  }
  return S_ISDIR(info.st_mode) ? TreeEntry::Directory : TreeEntry::Other;
}

std::error_code remove_tree_entry(const std::filesystem::path& path) {
  if (::remove(path.c_str()) != 0 && errno != ENOENT) {
    return last_error();
  }
  return {};
}

std::error_code list_directory(const std::filesystem::path& path,
                               std::vector<std::filesystem::path>& children) {
  std::error_code error;
  std::filesystem::directory_iterator it(path, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    children.push_back(it->path());
  }
  return error;
}

std::filesystem::path long_path(const std::filesystem::path& path) { return path; }

}  // namespace detail

std::variant<OutputFile, std::error_code> OutputFile::create(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return last_error();
  }
  return OutputFile(UniqueHandle(fd));
}

std::variant<OutputFile, std::error_code> OutputFile::open_existing(
    const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return last_error();
  }
  // Opening /dev/stdout anew would start at offset 0 of a redirected file and write over the
  // console report; a copy of the descriptor shares its position.
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    if (is_file_of(info, stream)) {
      const int fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) {
        return last_error();
      }
      return OutputFile(UniqueHandle(fd));
    }
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return last_error();
  }
  return OutputFile(UniqueHandle(fd));
}

std::variant<OutputFile, std::error_code> OutputFile::open_append(
    const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    return last_error();
  }
  return OutputFile(UniqueHandle(fd));
}

std::error_code OutputFile::close() {
  if (m_handle && ::close(static_cast<int>(m_handle.release())) != 0) {
    return last_error();
  }
  return {};
}

}  // namespace platform
