#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The value of an environment variable as UTF-8 text; nothing when it is unset or its value is
// not valid Unicode (on POSIX: not valid UTF-8).
std::optional<std::string> get_env(std::string_view name);

// Whether an environment variable is set at all, whatever its value (get_env cannot tell an
// unset variable from one whose value is not valid Unicode).
bool env_is_set(std::string_view name);

// Every variable of the process environment as (name, value), in the order the environment
// block lists them, losslessly: text that is not valid Unicode is carried as the bytes it is
// (POSIX) or as generalised UTF-8 (Windows, utf16_to_wtf8), which a child's environment block
// and path_from_os_string turn back exactly. Well-formed text is plain UTF-8 on both.
std::vector<std::pair<std::string, std::string>> environment_entries();

// One lookup of an environment variable; tests substitute a table for the process environment.
using EnvReader = std::function<std::optional<std::string>(std::string_view name)>;

// Sets `name` in the process environment, or removes it when `value` is empty; children
// started afterwards inherit the change. The environment is shared by every thread: only for
// a process that has no other thread reading it meanwhile. A failure (a name with '=', no
// memory) leaves the environment as it was.
void set_env(const std::string& name, const std::optional<std::string>& value);

// The process environment as it was at one moment, read once: a run settles every setting from
// one snapshot, so a variable changed later (by a test, a tool double) cannot reach it, and a
// lookup costs a map search instead of a walk of the environment block. Names compare as the OS
// compares them (exactly on POSIX; ASCII letters without case on Windows, which is exact for the
// ASCII names the runner asks for). Values are kept losslessly, as environment_entries gives
// them; the first entry of a repeated name wins, as getenv finds it. Its readers refer to it,
// so it stays where it was made (neither copied nor moved) and must outlive every reader it gives.
class EnvSnapshot {
 public:
  // The live process environment.
  static EnvSnapshot take();
  // A fixed environment, for tests.
  explicit EnvSnapshot(const std::vector<std::pair<std::string, std::string>>& entries);
  EnvSnapshot(const EnvSnapshot&) = delete;
  EnvSnapshot& operator=(const EnvSnapshot&) = delete;

  // The value as UTF-8; nothing when unset or not valid Unicode (as get_env).
  std::optional<std::string> text(std::string_view name) const;
  // Whether the variable is set at all, whatever its value (as env_is_set).
  bool is_set(std::string_view name) const;
  // The value exactly as the environment holds it (bytes on POSIX, generalised UTF-8 on
  // Windows), for a path that need not be valid Unicode; nothing when unset.
  std::optional<std::string_view> lossless(std::string_view name) const;
  // An EnvReader that looks up text() in this snapshot; it refers to the snapshot, no copy.
  EnvReader reader() const;

 private:
  std::map<std::string, std::string, std::less<>> m_values;
};

// The key under which the OS finds a variable: `name` itself on POSIX, its ASCII letters
// upper-cased on Windows.
std::string env_name_key(std::string_view name);

}  // namespace platform
