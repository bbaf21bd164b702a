#include <windows.h>

#include <optional>
#include <string>

#include "platform/wide_text_win32.hpp"

namespace platform {

void replace_env(const std::string& name, const std::optional<std::string>& value) {
  // The process block is what GetEnvironmentVariableW reads and what children inherit.
  // A failure leaves it as it was; a test that relies on the value then fails on its checks.
  const std::wstring key = wide(name);
  if (value) {
    SetEnvironmentVariableW(key.c_str(), wide(*value).c_str());
  } else {
    SetEnvironmentVariableW(key.c_str(), nullptr);
  }
}

}  // namespace platform
