#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "platform/exit_cleanup.hpp"

namespace toolcheck {

// An error of the scratch-directory creation, carrying the path it was about: the attempted
// directory, or the base directory once every attempt found its name taken.
struct PathError {
  std::filesystem::path path;
  // The underlying error; its kind is this error's kind.
  std::error_code error;
  // Set when the underlying error is one of ours rather than the OS's; replaces its text.
  std::string custom_text;

  // The underlying error's text, " at path " and the quoted path.
  std::string text() const;
  // Custom { kind: K, error: PathError { path: "...", err: ... } }, as shown in abort messages.
  std::string debug_string() const;
};

// A uniquely named directory (".tmp" and 6 letters or digits) that removes itself and its
// contents when its owner lets go of it, on every path. Move-only.
class ScratchDir {
 public:
  // What a creation returns: the directory; a PathError for a failure at or in the base; or the
  // bare OS error when a relative base cannot be made absolute, the current directory being
  // unreadable (removed, or out of reach).
  using Created = std::variant<ScratchDir, PathError, std::error_code>;

  // Creates one in the run's scratch base (runner::scratch_base(), which the plan settles from
  // TEST_TMPDIR or the system's temporary directory), made absolute against the current one.
  static Created create();
  // Creates one in `base`; missing parents are not created.
  static Created create_in(const std::filesystem::path& base);

  ScratchDir(ScratchDir&& other) noexcept;
  ScratchDir& operator=(ScratchDir&& other) noexcept;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // Removes the tree unless kept; a removal that fails leaves what it failed on, silently.
  ~ScratchDir();

  // Absolute; valid while this object lives.
  const std::filesystem::path& path() const { return m_path; }
  // When set, release leaves the directory in place, and so does an early end of the process.
  void set_keep(bool keep) {
    m_keep = keep;
    if (keep) {
      m_exit_cleanup = platform::ExitCleanup();
    }
  }
  bool keep() const { return m_keep; }

 private:
  explicit ScratchDir(std::filesystem::path path);
  void release() noexcept;

  std::filesystem::path m_path;  // empty once moved from
  bool m_keep = false;
  // Removes the tree if the process ends while a test that owns it is abandoned.
  platform::ExitCleanup m_exit_cleanup;
};

}  // namespace toolcheck
