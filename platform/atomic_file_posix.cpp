#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/atomic_file.hpp"
#include "platform/fs_detail.hpp"
#include "platform/os_error_detail.hpp"

namespace platform {
namespace {

using detail::is_file_of;
using detail::last_error;

// As the kernel's own limit on links followed in one lookup.
constexpr int max_links = 40;

}  // namespace

std::variant<FileTarget, std::error_code> inspect_file_target(const std::filesystem::path& path) {
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) {
    return last_error();
  }
  if (exists && S_ISDIR(info.st_mode)) {
    return FileTarget{TargetKind::Directory, path};
  }
  // The file the console report writes to, when standard output is redirected to a file: a
  // rename would take the console's own output away from under it.
  if (exists && (!S_ISREG(info.st_mode) || is_file_of(info, STDOUT_FILENO) ||
                 is_file_of(info, STDERR_FILENO))) {
    return FileTarget{TargetKind::InPlace, path};
  }
  // A regular file or nothing yet: the name the bytes must finally have is at the end of the
  // chain of links, so the link itself is kept and its target replaced (or created).
  std::filesystem::path final_path = path;
  for (int links = 0;; ++links) {
    struct stat link {};
    if (::lstat(final_path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      break;
    }
    if (links == max_links) {
      return std::error_code(ELOOP, std::system_category());
    }
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(final_path, error);
    if (error) {
      return error;
    }
    final_path = next.is_absolute() ? next : final_path.parent_path() / next;
  }
  return FileTarget{exists ? TargetKind::RegularFile : TargetKind::Absent, final_path};
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return last_error();
  }
  return {};
}

}  // namespace platform
