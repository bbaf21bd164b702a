#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // Read losslessly because a POSIX path may hold bytes that are not valid UTF-8.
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

// The category is compared as well as the number, so it matches the codes last_error makes; EEXIST
// in the generic category would give false.
bool is_name_taken(const std::error_code& error) {
  return error.category() == std::system_category() &&
         (error.value() == EEXIST || error.value() == EADDRINUSE);
}

namespace detail {

// Device and inode together identify a file whatever path led to it. A stream that is closed fails
// fstat and so matches nothing.
bool is_file_of(const struct stat& info, int fd) {
  struct stat stream {};
  return ::fstat(fd, &stream) == 0 && stream.st_dev == info.st_dev && stream.st_ino == info.st_ino;
}

TreeEntry tree_entry_at(const std::filesystem::path& path, std::error_code& error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // Only ENOENT means missing. Another failure, such as EACCES, sets `error`, and the caller
    // then ignores the returned Other.
    if (errno == ENOENT) {
      return TreeEntry::Missing;
    }
    error = last_error();
    return TreeEntry::Other;
  }
  return S_ISDIR(info.st_mode) ? TreeEntry::Directory : TreeEntry::Other;
}

std::filesystem::path long_path(const std::filesystem::path& path) { return path; }

}  // namespace detail

namespace {

struct DirCloser {
  void operator()(DIR* stream) const { ::closedir(stream); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

struct Child {
  std::string name;
  bool directory;  // or a link, file or anything else, removed as it is
};

// The directory open at `fd` as a stream that owns it; null, with `first` set, when it cannot
// be read.
DirStream directory_stream(int fd, std::error_code& first) {
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    detail::keep_first(first, last_error());
    ::close(fd);
  }
  return DirStream(stream);
}

// Empties the directory of `stream`, depth first, by names relative to it: no path is built or
// looked up again, and each entry's type comes from the listing itself (one look at it only
// where the file system does not say). A child that cannot go leaves its directory behind, and
// the walk goes on with the child's siblings.
void empty_directory(DIR* stream, std::error_code& first) {
  // Listed in full before anything goes, so removing never disturbs the listing.
  std::vector<Child> children;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    bool directory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      directory = ::fstatat(::dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISDIR(info.st_mode);
    }
    children.push_back({std::string(name), directory});
    errno = 0;
  }
  if (errno != 0) {
    detail::keep_first(first, last_error());
  }
  const int dir = ::dirfd(stream);
  for (const Child& child : children) {
    if (child.directory) {
      // O_NOFOLLOW: a directory swapped for a link meanwhile is removed as a link, not entered.
      const int fd =
          ::openat(dir, child.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        if (const DirStream inner = directory_stream(fd, first)) {
          empty_directory(inner.get(), first);
        }
      } else if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
        detail::keep_first(first, last_error());
      }
    }
    if (::unlinkat(dir, child.name.c_str(), child.directory ? AT_REMOVEDIR : 0) != 0 &&
        errno != ENOENT) {
      // A directory that became a file (or the other way) meanwhile goes the other way.
      const bool other_kind = child.directory ? errno == ENOTDIR : errno == EISDIR;
      if (!other_kind ||
          (::unlinkat(dir, child.name.c_str(), child.directory ? 0 : AT_REMOVEDIR) != 0 &&
           errno != ENOENT)) {
        detail::keep_first(first, last_error());
      }
    }
  }
}

}  // namespace

std::error_code remove_tree(const std::filesystem::path& path) {
  std::error_code first;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return {};
    }
    // A file or a link at `path` is removed as it is.
    if (errno == ENOTDIR || errno == ELOOP) {
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        detail::keep_first(first, last_error());
      }
      return first;
    }
    // A directory that cannot be read: the removal below fails unless it is empty.
    detail::keep_first(first, last_error());
  } else if (const DirStream stream = directory_stream(fd, first)) {
    empty_directory(stream.get(), first);
  }
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT) {
    detail::keep_first(first, last_error());
  }
  return first;
}

std::variant<OutputFile, std::error_code> OutputFile::create(const std::filesystem::path& path) {
  // The umask narrows 0666: with 022 the new file gets 0644.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return last_error();
  }
  return OutputFile(UniqueHandle(fd));
}

std::variant<OutputFile, std::error_code> OutputFile::open_existing(
    const std::filesystem::path& path) {
  struct stat info {};
  // stat follows links, so a path like /dev/stdout is compared by the file behind it.
  if (::stat(path.c_str(), &info) != 0) {
    return last_error();
  }
  // Opening /dev/stdout anew would start at offset 0 of a redirected file and write over the
  // console report; a copy of the descriptor shares its position.
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    if (is_file_of(info, stream)) {
      // Closing this copy later leaves the standard stream itself open.
      const int fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) {
        return last_error();
      }
      return OutputFile(UniqueHandle(fd));
    }
  }
  // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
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
  // Ownership is given up before the close, so the destructor does not close the same number
  // again, even when this close fails.
  if (m_handle && ::close(static_cast<int>(m_handle.release())) != 0) {
    return last_error();
  }
  return {};
}

}  // namespace platform
