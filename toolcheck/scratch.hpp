#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolcheck/scratch_dir.hpp"

namespace toolcheck {

// A change to a tool's environment: set `name` to `value`, or take it out when `value` is empty.
struct EnvChange {
  std::string name;
  std::optional<std::string> value;

  friend bool operator==(const EnvChange&, const EnvChange&) = default;
};

// A test's scratch directory, which is also the private home of the tools it runs (home() is
// path()). Created in the run's scratch base (TEST_TMPDIR, else the system's temporary
// directory); removed with everything in it when the object goes, unless the test is failing
// and the run keeps failed scratch directories (keep_failed_scratch below): moved into a build
// system's undeclared outputs directory, silently, or left in place when TOOLCHECK_KEEP_SCRATCH=1
// asks, and then a line "note: kept the scratch directory <path>" goes to the test's standard
// error. "Failing" means an exception (a failed check's abort) is unwinding through the
// destructor; a test that fails otherwise, skips (runner::skip), or a process that ends early,
// does not keep it.
// A directory that cannot be made is also told to the infrastructure failure file
// (TEST_INFRASTRUCTURE_FAILURE_FILE) before the test aborts. Move-only.
//
// The home variables a tool gets through Tool::home (see home_environment()):
//   POSIX:   HOME; XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_STATE_HOME are taken
//            out, so a tool falls back to their defaults under HOME instead of the user's.
//   Windows: HOME, USERPROFILE, HOMEDRIVE and HOMEPATH (the home split at its root), APPDATA as
//            home()/AppData/Roaming and LOCALAPPDATA as home()/AppData/Local (not created).
// plus every variable named through point_into().
class Scratch {
 public:
  // Aborts the running test ("an operation that had to succeed ...") when it cannot be made.
  explicit Scratch(std::source_location where = std::source_location::current());

  Scratch(Scratch&& other) noexcept = default;
  Scratch& operator=(Scratch&& other) noexcept = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();

  // Absolute; valid while this object lives.
  const std::filesystem::path& path() const { return m_dir.path(); }
  const std::filesystem::path& home() const { return m_dir.path(); }

  // Makes every tool given this home see `name` set to home()/`relative` (home() itself when
  // `relative` is empty), and creates that directory now. Aborts when it cannot.
  Scratch& point_into(std::string name, const std::filesystem::path& relative = {},
                      std::source_location where = std::source_location::current());

  // Creates or replaces the file path()/`relative` with `bytes`, making missing parent
  // directories; returns its absolute path. Aborts the running test when it cannot.
  std::filesystem::path write_file(
      const std::filesystem::path& relative, std::string_view bytes,
      std::source_location where = std::source_location::current()) const;
  // The whole content of path()/`relative`; aborts when it cannot be read.
  std::string read_file(const std::filesystem::path& relative,
                        std::source_location where = std::source_location::current()) const;
  // Creates the directory path()/`relative` and its parents; returns its absolute path.
  std::filesystem::path make_dir(
      const std::filesystem::path& relative,
      std::source_location where = std::source_location::current()) const;

  // The platform's home variables and the pointed-into ones, in that order.
  std::vector<EnvChange> home_environment() const;

 private:
  ScratchDir m_dir;
  std::vector<std::pair<std::string, std::filesystem::path>> m_pointed;
  // Exceptions in flight when this was made: more of them in the destructor mean unwinding.
  int m_uncaught_at_creation = std::uncaught_exceptions();
};

// Where a failed test's scratch directory goes, and the one place that decides it: moved under
// a build system's undeclared outputs directory (TEST_UNDECLARED_OUTPUTS_DIR) as
// <test name>/<scratch name>, else left where it is when TOOLCHECK_KEEP_SCRATCH asks. Takes
// `dir` over (it is no longer removed) and returns where the tree now is; nothing when the run
// keeps no failed scratch, or the move failed and nothing else asks to keep it.
std::optional<std::filesystem::path> keep_failed_scratch(ScratchDir& dir);

}  // namespace toolcheck
