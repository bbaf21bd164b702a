#pragma once

#include <filesystem>
#include <system_error>

// The per-platform half of remove_tree (fs.cpp walks the tree).
namespace platform::detail {

enum class TreeEntry { Missing, Directory, Other };

// What is at `path`, without following a final link: a directory to descend into, anything
// else (a file, a link, a Windows junction), or nothing; `error` is set when it cannot tell.
TreeEntry tree_entry_at(const std::filesystem::path& path, std::error_code& error);

// Removes the one entry at `path`: an empty directory, a file or a link.
std::error_code remove_tree_entry(const std::filesystem::path& path);

}  // namespace platform::detail
