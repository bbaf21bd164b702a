#pragma once

#include <string>
#include <string_view>

#include "platform/utf8.hpp"

namespace platform {

// UTF-8 text as the UTF-16 wide string that the Windows API takes. Generalised UTF-8 from
// utf16_to_wtf8 (a value read from the environment, a path) gets its lone surrogates back.
inline std::wstring wide(std::string_view text) {
  const std::u16string u16 = wtf8_to_utf16(text);
  return std::wstring(u16.begin(), u16.end());
}

}  // namespace platform
