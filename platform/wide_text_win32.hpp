#pragma once

#include <string>
#include <string_view>

#include "platform/utf8.hpp"

namespace platform {

// UTF-8 text as the UTF-16 wide string that the Windows API takes.
inline std::wstring wide(std::string_view text) {
  const std::u16string u16 = utf8_to_utf16(text);
  return std::wstring(u16.begin(), u16.end());
}

}  // namespace platform
