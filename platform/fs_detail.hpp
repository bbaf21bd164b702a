#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

struct stat;

// The pieces of the Windows remove_tree (fs_win32.cpp walks the tree by paths; the POSIX one
// walks it by directory descriptors and needs none but tree_entry_at), and what the POSIX
// halves of fs and atomic_file share.
namespace platform::detail {

enum class TreeEntry { Missing, Directory, Other };

// What is at `path`, without following a final link: a directory to descend into, anything
// else (a file, a link, a Windows junction), or nothing; `error` is set when it cannot tell.
TreeEntry tree_entry_at(const std::filesystem::path& path, std::error_code& error);

// Windows: removes the one entry at `path`: an empty directory, a file or a link. An entry
// that is held for a moment (a sharing violation, access denied, a directory whose deleted
// entries are still open somewhere) is tried again for about a second.
std::error_code remove_tree_entry(const std::filesystem::path& path);

// Windows: appends the full paths of the entries of the directory `path` (not "." and "..") to
// `children`, as the OS lists that very directory: nothing else is ever listed instead.
std::error_code list_directory(const std::filesystem::path& path,
                               std::vector<std::filesystem::path>& children);

// `path` made absolute, in the form the OS takes at any length: on Windows the \\?\ form
// (which lifts the 260-character limit and takes no "/", "." or ".."); unchanged elsewhere.
std::filesystem::path long_path(const std::filesystem::path& path);

// Keeps the first of a walk's errors in `first`; later ones go. Both halves' remove_tree report
// the first error and go on past it.
inline void keep_first(std::error_code& first, const std::error_code& error) {
  if (error && !first) {
    first = error;
  }
}

// POSIX: whether the descriptor `fd` is open on the very file `info` describes (same device and
// inode), such as a report path that names the standard output.
bool is_file_of(const struct stat& info, int fd);

}  // namespace platform::detail
