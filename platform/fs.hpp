#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/env.hpp"
#include "platform/pipe.hpp"

namespace platform {

// The system's temporary directory for the current user: TMPDIR from `env` (not empty), else
// /tmp on POSIX; GetTempPathW on Windows, the OS's own rule over TMP, TEMP and USERPROFILE,
// which reads the live environment (the runner changes none of them before it asks). Existence
// is not checked, so a missing directory shows up as the error of whatever is created in it.
std::filesystem::path system_temp_directory(const EnvSnapshot& env);

// Creates the single directory `path`, private to the current user where the OS has modes.
// Missing parents are not created, and anything already at `path` is an error.
[[nodiscard]] std::error_code create_directory_exclusive(const std::filesystem::path& path);

// True for the errors after which a caller trying random names should try another name:
// something already exists there, or the address-in-use kind.
bool is_name_taken(const std::error_code& error);

// Removes `path` and, when it is a directory, everything in it; a symbolic link (or a Windows
// junction) is removed, never followed. A failure does not stop the walk: whatever can go goes,
// only what really failed stays, and the first failure is returned. On Windows a read-only file
// or directory loses that attribute and is tried again. Nothing at `path` is success.
[[nodiscard]] std::error_code remove_tree(const std::filesystem::path& path);

// Creates the file `path` or replaces its whole content with `bytes`.
[[nodiscard]] std::error_code write_file(const std::filesystem::path& path, std::string_view bytes);

// Creates `path` as an empty file when it is missing, else leaves its content and sets its
// modification time to now: what a build system watching the file for a sign of life expects.
[[nodiscard]] std::error_code touch_file(const std::filesystem::path& path);

// Removes the file `path`; one that is already gone is no error.
[[nodiscard]] std::error_code remove_file(const std::filesystem::path& path);

// Appends `bytes` at the end of the file `path` in one write, creating the file when it is
// missing. The end is found by the OS at each write (O_APPEND, FILE_APPEND_DATA), so whole lines
// from several processes appending to one local file never overwrite each other.
[[nodiscard]] std::error_code append_file(const std::filesystem::path& path,
                                          std::string_view bytes);

// Moves the directory tree `from` to `to`, which must not exist yet; `to`'s missing parents are
// made. Where a rename cannot cross file systems the tree is copied (links as links) and `from`
// removed. On an error `from` stays where it was, whole.
[[nodiscard]] std::error_code move_directory(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

// A file written from its start: created, or emptied when it exists, and not inherited by child
// processes. Every write goes straight to the OS, so what was written survives a process that
// ends early. Move-only; the destructor closes it and ignores a failing close.
class OutputFile {
 public:
  static std::variant<OutputFile, std::error_code> create(const std::filesystem::path& path);
  // Opens the existing file or device `path` for writing as it is: not created, not emptied (a
  // FIFO waits here for its reader). When it is the file the standard output (error) writes to,
  // that stream's own file is shared, position included, so the bytes follow what the console
  // wrote.
  static std::variant<OutputFile, std::error_code> open_existing(const std::filesystem::path& path);
  // Opens `path` for appending, creating it when missing: every write lands at the file's end
  // as it is at that moment, whoever else wrote meanwhile.
  static std::variant<OutputFile, std::error_code> open_append(const std::filesystem::path& path);

  [[nodiscard]] std::error_code write(std::string_view bytes) { return write_all(m_handle, bytes); }
  // Closes the file now. A failing close can be the first report of a failed write (a network
  // file system, a full disk).
  [[nodiscard]] std::error_code close();

 private:
  explicit OutputFile(UniqueHandle handle) : m_handle(std::move(handle)) {}

  UniqueHandle m_handle;
};

}  // namespace platform
