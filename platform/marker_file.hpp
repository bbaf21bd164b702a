#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// Creates `path` as an empty file when it is missing, else leaves its content and sets its
// modification time to now: what a build system watching the file for a sign of life expects.
[[nodiscard]] std::error_code touch_file(const std::filesystem::path& path);

// Removes the file `path`; one that is already gone is no error.
[[nodiscard]] std::error_code remove_file(const std::filesystem::path& path);

}  // namespace platform
