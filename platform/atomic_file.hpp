#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/fs.hpp"
#include "platform/process_end.hpp"

namespace platform {

// A file that is seen whole or not at all: the bytes go to a temporary file beside `path` (same
// directory, so the rename cannot cross file systems), and commit() closes it and renames it over
// `path` in one step, replacing what was there. Until then a reader sees the old file or none.
// Dropped without commit, or when the process ends early through end_process, the temporary
// file is removed. Move-only.
class AtomicFile {
 public:
  // Creates the temporary file; fails with the OS error when the directory is missing or not
  // writable.
  static std::variant<AtomicFile, std::error_code> create(const std::filesystem::path& path);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  ~AtomicFile();

  [[nodiscard]] std::error_code write(std::string_view bytes);
  // Closes the temporary file and puts it in place of `path`; on failure the temporary file is
  // removed and `path` is as it was. Once committed, nothing more can be written.
  [[nodiscard]] std::error_code commit();

  const std::filesystem::path& path() const { return m_path; }
  const std::filesystem::path& temporary_path() const { return m_temporary; }

 private:
  AtomicFile(std::filesystem::path path, std::filesystem::path temporary, OutputFile file);
  void discard();

  std::filesystem::path m_path;
  std::filesystem::path m_temporary;
  std::optional<OutputFile> m_file;
  // Declared last, so it is dropped first and never runs while the members above go away.
  ExitCleanup m_cleanup;
};

// Renames `from` over `to`, replacing an existing `to` in one step (rename on POSIX; MoveFileEx
// with MOVEFILE_REPLACE_EXISTING on Windows, where a plain rename refuses an existing target).
[[nodiscard]] std::error_code replace_file(const std::filesystem::path& from,
                                           const std::filesystem::path& to);

}  // namespace platform
