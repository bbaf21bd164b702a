#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// An OS string (a path, a variable's value) carried in a std::string without loss: the bytes
// themselves on POSIX; on Windows generalised UTF-8 (utf16_to_wtf8), so a lone surrogate keeps
// its place. Well-formed text is plain UTF-8 on both, the same as path::u8string gives.

// The path that `text` names, every code unit as it was read.
std::filesystem::path path_from_os_string(std::string_view text);

// `path` as such a string; path_from_os_string gives the same path back.
std::string os_string_of(const std::filesystem::path& path);

// `path` as messages and debug renderings show it: in double quotes, with a backslash before
// each backslash and each double quote.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace platform
