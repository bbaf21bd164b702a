#include <windows.h>

#include <string>

#include "platform/current_exe.hpp"

namespace platform {

std::optional<std::filesystem::path> current_exe() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      return std::nullopt;
    }
    // A full buffer means the path was cut short; grow and ask again.
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) {
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
