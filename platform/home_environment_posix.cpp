#include "platform/home_environment.hpp"
#include "platform/os_string.hpp"

namespace platform {

std::vector<EnvironmentChange> home_environment(const std::filesystem::path& home) {
  // Taken out rather than pointed into the home: each default is a directory under HOME, so a
  // tool finds the same places, and nothing needs creating for a tool that never looks.
  return {{"HOME", os_string_of(home)},
          {"XDG_CONFIG_HOME", std::nullopt},
          {"XDG_DATA_HOME", std::nullopt},
          {"XDG_CACHE_HOME", std::nullopt},
          {"XDG_STATE_HOME", std::nullopt}};
}

std::vector<std::string> start_environment_names() { return {"PATH"}; }

std::vector<EnvironmentChange> temp_environment(const std::filesystem::path& dir) {
  return {{"TMPDIR", os_string_of(dir)}};
}

}  // namespace platform
