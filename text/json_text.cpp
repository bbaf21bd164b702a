/*
 * Works byte by byte, not by code point: what JSON makes it escape lies below 0x80, so the bytes
 * of a multi-byte UTF-8 sequence reach the default case and are copied.
 */
#include "text/json_text.hpp"

#include "platform/utf8.hpp"

namespace text {

void append_json_string(std::string& out, std::string_view text, JsonText mode) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string repaired;
  if (mode == JsonText::Repaired) {
    repaired = platform::repair_utf8(text);
    // The view now points into `repaired`, so that string must outlive the loop below.
    text = repaired;
  }
  const bool escape_del = mode == JsonText::Repaired;
  out.push_back('"');
  for (const char c : text) {
    // As a signed char, a byte from 0x80 up would be negative and pass the test for below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || (byte == 0x7F && escape_del)) {
          out += "\\u00";
          out.push_back(hex_digits[byte >> 4]);
          out.push_back(hex_digits[byte & 0x0F]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace text
