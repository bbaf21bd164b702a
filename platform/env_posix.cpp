#include <cstdlib>
#include <cstring>

#include "platform/env.hpp"
#include "platform/utf8.hpp"

extern "C" char** environ;  // NOLINT: POSIX declares it only here

namespace platform {

// NOLINTBEGIN(concurrency-mt-unsafe): the environment's one reader and writer; set_env serves
// GoogleTest fixtures, which change it between tests with no other thread reading it.
std::optional<std::string> get_env(std::string_view name) {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr || !is_valid_utf8(value)) {
    return std::nullopt;
  }
  return std::string(value);
}

std::string env_name_key(std::string_view name) { return std::string(name); }

bool env_is_set(std::string_view name) { return std::getenv(std::string(name).c_str()) != nullptr; }

std::vector<std::pair<std::string, std::string>> environment_entries() {
  std::vector<std::pair<std::string, std::string>> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) {
      continue;
    }
    entries.emplace_back(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  }
  return entries;
}

void set_env(const std::string& name, const std::optional<std::string>& value) {
  // Failures (a name with '=', no memory) leave the environment as it was; a test that relies
  // on the value then fails on its own checks.
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}
// NOLINTEND(concurrency-mt-unsafe)

}  // namespace platform
