#pragma once

#include <string>
#include <string_view>

namespace text {

// How append_json_string treats text that may not be valid UTF-8.
enum class JsonText {
  // Reports: invalid UTF-8 is repaired first (each maximal invalid subsequence becomes U+FFFD),
  // so the result is always valid JSON, and DEL is escaped besides what JSON requires.
  Repaired,
  // Files that carry a path: the bytes stay as they are; only what JSON requires is escaped.
  Bytes,
};

// Appends `text` as a JSON string value, double quotes included: quote, backslash and the C0
// controls are escaped (\b \t \n \f \r in their short forms, the rest as \u00xx), everything
// else is copied unchanged, as `mode` says.
void append_json_string(std::string& out, std::string_view text,
                        JsonText mode = JsonText::Repaired);

}  // namespace text
