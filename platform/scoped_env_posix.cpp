#include <stdlib.h>

#include <optional>
#include <string>

namespace platform {

void replace_env(const std::string& name, const std::optional<std::string>& value) {
  // Failures (a name with '=', no memory) leave the environment as it was; a test that relies
  // on the value then fails on its own checks.
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace platform
