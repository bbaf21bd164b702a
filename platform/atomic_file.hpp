#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/exit_cleanup.hpp"
#include "platform/fs.hpp"

namespace platform {

// What a path names for writing, once symbolic links are followed.
enum class TargetKind {
  // Nothing there yet (a dangling link counts: its final target gets created).
  Absent,
  RegularFile,
  Directory,
  // A device, a FIFO, a socket, or the very file the standard output or error writes to: written
  // in place, never replaced.
  InPlace,
};

struct FileTarget {
  TargetKind kind = TargetKind::Absent;
  // Where the bytes end up: the final target of a chain of links, else the path as given.
  std::filesystem::path final_path;
};

// Looks at `path` without changing anything; fails with the OS error when the path cannot be
// looked at (a parent that is a file, no search permission, a loop of links).
std::variant<FileTarget, std::error_code> inspect_file_target(const std::filesystem::path& path);

// True when `a` and `b` would write one file: the same existing file once links are followed, or
// the same place in the same directory for one not created yet (on Windows, ignoring the case of
// ASCII letters).
bool names_same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// A file that is seen whole or not at all: the bytes go to a temporary file beside the final
// target of `path` (same directory, so the rename cannot cross file systems), and commit() closes
// it and renames it over that target in one step, replacing what was there (the bytes reach the
// temporary file in pieces of up to 64 KiB, and all of them by the commit); a link at `path`
// stays a link. Until then a reader sees the old file or none. Dropped without commit, or when
// the process ends early (an exit, a stop, a crash), the temporary file is removed; a stop's
// cleanup (run_stop_cleanups) alone leaves it, for the owner to finish before the end.
// A target that is not a regular file (a device, a FIFO, the standard output) cannot be replaced:
// it is written in place as the bytes come, and commit() only closes it. Move-only.
class AtomicFile {
 public:
  // Creates the temporary file, or opens the target in place; fails with the OS error when the
  // directory is missing or not writable, and with std::errc::is_a_directory for a directory.
  static std::variant<AtomicFile, std::error_code> create(const std::filesystem::path& path);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  ~AtomicFile();

  [[nodiscard]] std::error_code write(std::string_view bytes);
  // Closes the temporary file and puts it in place of the target; on failure the temporary file
  // is removed and the target is as it was. Once committed, nothing more can be written.
  [[nodiscard]] std::error_code commit();
  // Closes the file and removes the temporary one; the target stays as it was (a file written in
  // place keeps what it got). Nothing more can be written.
  void discard();

  const std::filesystem::path& path() const { return m_path; }
  // Empty for a target written in place.
  const std::filesystem::path& temporary_path() const { return m_temporary; }

 private:
  static constexpr std::size_t buffer_limit = std::size_t{64} * 1024;

  // Writes out what the buffer holds.
  std::error_code flush();

  AtomicFile(std::filesystem::path path, std::filesystem::path target,
             std::filesystem::path temporary, OutputFile file, ExitCleanup cleanup);

  std::filesystem::path m_path;
  std::filesystem::path m_target;
  std::filesystem::path m_temporary;
  std::optional<OutputFile> m_file;
  // What the temporary file has not got yet.
  std::string m_buffer;
  // Declared last, so it is dropped first and never runs while the members above go away.
  ExitCleanup m_cleanup;
};

// Renames `from` over `to`, replacing an existing `to` in one step (rename on POSIX; MoveFileEx
// with MOVEFILE_REPLACE_EXISTING on Windows, where a plain rename refuses an existing target,
// retried for a while when another process holds `to` open, as readers and virus scanners do).
[[nodiscard]] std::error_code replace_file(const std::filesystem::path& from,
                                           const std::filesystem::path& to);

}  // namespace platform
