#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// The executable suffix of the platform: ".exe" on Windows, none on POSIX.
std::string_view executable_suffix();

// Resolves the program of a process start. A path with a directory part is not searched: it is
// used as it is when `suffix` is empty or it already ends with `suffix` (without regard to
// case); otherwise path+suffix is used if `exists` says so, else the path unchanged. A bare name
// is looked for in `search_dirs` in order, skipping empty entries, with `suffix` added when the
// name holds no dot; the first existing path wins, nothing found gives nullopt.
std::optional<std::filesystem::path> resolve_program(
    const std::filesystem::path& program, std::string_view suffix,
    const std::vector<std::filesystem::path>& search_dirs,
    const std::function<bool(const std::filesystem::path&)>& exists);

// The entries of a PATH-like value, split at the platform's separator (';' or ':').
std::vector<std::filesystem::path> split_search_path(std::string_view value, char separator);

}  // namespace platform
