#pragma once

#include <functional>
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

// An EnvReader over the live process environment (get_env).
EnvReader process_env();

}  // namespace platform
