#include "platform/os_string.hpp"

#include <type_traits>

#include "platform/utf8.hpp"

namespace platform {
namespace {

// Windows paths are wide; path's own UTF-8 conversions reject a lone surrogate, so the code
// units are converted here instead.
constexpr bool wide_paths = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

}  // namespace

std::filesystem::path path_from_os_string(std::string_view text) {
  if constexpr (wide_paths) {
    const std::u16string units = wtf8_to_utf16(text);
    return std::filesystem::path(std::wstring(units.begin(), units.end()));
  } else {
    return std::filesystem::path(std::string(text));
  }
}

std::string os_string_of(const std::filesystem::path& path) {
  const auto& native = path.native();
  if constexpr (wide_paths) {
    return utf16_to_wtf8(std::u16string(native.begin(), native.end()));
  } else {
    return std::string(native.begin(), native.end());
  }
}

std::string quoted_path(const std::filesystem::path& path) {
  std::string out = "\"";
  for (const char c : os_string_of(path)) {
    if (c == '\\' || c == '"') {
      out += '\\';
    }
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace platform
