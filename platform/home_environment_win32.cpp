#include "platform/home_environment.hpp"
#include "platform/os_string.hpp"

namespace platform {

std::vector<EnvironmentChange> home_environment(const std::filesystem::path& home) {
  // Programs find the profile by different names: the shell folders through USERPROFILE and
  // the AppData variables, older ones through HOMEDRIVE and HOMEPATH, POSIX-minded ones HOME.
  const std::filesystem::path home_path = home.root_directory() / home.relative_path();
  return {{"HOME", os_string_of(home)},
          {"USERPROFILE", os_string_of(home)},
          {"HOMEDRIVE", os_string_of(home.root_name())},
          {"HOMEPATH", os_string_of(home_path)},
          {"APPDATA", os_string_of(home / "AppData" / "Roaming")},
          {"LOCALAPPDATA", os_string_of(home / "AppData" / "Local")}};
}

// Without SystemRoot a program cannot load the system's DLLs (sockets fail, among others);
// ComSpec and PATHEXT let it start a command or a script the way the shell would.
std::vector<std::string> start_environment_names() {
  return {"PATH", "PATHEXT", "SystemRoot", "SystemDrive", "windir", "ComSpec"};
}

std::vector<EnvironmentChange> temp_environment(const std::filesystem::path& dir) {
  return {{"TEMP", os_string_of(dir)}, {"TMP", os_string_of(dir)}};
}

}  // namespace platform
