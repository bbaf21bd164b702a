#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// The system's temporary directory as the OS reports it for the current user (TMPDIR or /tmp
// on POSIX, GetTempPathW on Windows). Existence is not checked, so a missing directory shows
// up as the error of whatever is created in it.
std::filesystem::path temp_directory();

// Creates the single directory `path`, private to the current user where the OS has modes.
// Missing parents are not created, and anything already at `path` is an error.
[[nodiscard]] std::error_code create_directory_exclusive(const std::filesystem::path& path);

// True for the errors after which a caller trying random names should try another name:
// something already exists there, or the address-in-use kind.
bool is_name_taken(const std::error_code& error);

// Creates the file `path` or replaces its whole content with `bytes`.
[[nodiscard]] std::error_code write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
