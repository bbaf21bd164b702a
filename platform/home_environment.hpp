#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A variable to set (a value) or to take out (none) in a child's environment.
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

// The changes that make `home` the home directory of a child process, so that it reads and
// writes none of the user's own files. POSIX: HOME set, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME and XDG_STATE_HOME taken out (their defaults lie under HOME). Windows: HOME and
// USERPROFILE set to `home`, HOMEDRIVE and HOMEPATH to its root name and the rest, APPDATA and
// LOCALAPPDATA to AppData/Roaming and AppData/Local under it.
std::vector<EnvironmentChange> home_environment(const std::filesystem::path& home);

// The variables a child needs from us to start and to start programs of its own, which a clean
// environment keeps. POSIX: PATH. Windows: PATH, PATHEXT, SystemRoot, SystemDrive, windir and
// ComSpec.
std::vector<std::string> start_environment_names();

// The changes that make `dir` a child's directory for temporary files. POSIX: TMPDIR. Windows:
// TEMP and TMP.
std::vector<EnvironmentChange> temp_environment(const std::filesystem::path& dir);

}  // namespace platform
