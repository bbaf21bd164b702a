#include <windows.h>

#include "platform/env.hpp"
#include "platform/utf8.hpp"
#include "platform/wide_text_win32.hpp"

namespace platform {

std::optional<std::string> get_env(std::string_view name) {
  const std::wstring key = wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
      }
      value.clear();
      break;
    }
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);  // n includes the terminator when the buffer was too small
  }
  std::string out;
  if (!utf16_to_utf8_strict(
          std::u16string_view(reinterpret_cast<const char16_t*>(value.data()), value.size()),
          out)) {
    return std::nullopt;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> environment_entries() {
  std::vector<std::pair<std::string, std::string>> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) {
    return entries;
  }
  for (const wchar_t* p = block; *p != L'\0';) {
    const std::wstring_view entry(p);
    p += entry.size() + 1;
    // Entries such as "=C:=C:\\dir" start with '=': the name is never empty.
    const auto eq = entry.find(L'=', 1);
    if (eq == std::wstring_view::npos) {
      continue;
    }
    const auto to_text = [](std::wstring_view w) {
      return utf16_to_wtf8(
          std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
    };
    entries.emplace_back(to_text(entry.substr(0, eq)), to_text(entry.substr(eq + 1)));
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

}  // namespace platform
