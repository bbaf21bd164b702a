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

std::string env_name_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return key;
}

bool env_is_set(std::string_view name) {
  const std::wstring key = wide(name);
  SetLastError(ERROR_SUCCESS);
  // With no buffer the call returns the size the value needs, 1 even for an empty value.
  return GetEnvironmentVariableW(key.c_str(), nullptr, 0) != 0 ||
         GetLastError() != ERROR_ENVVAR_NOT_FOUND;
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

void set_env(const std::string& name, const std::optional<std::string>& value) {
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
