#pragma once

#include <string>
#include <string_view>

namespace runner {

// Appends `text` as a JSON string value, double quotes included. Invalid UTF-8 is repaired first
// (each maximal invalid subsequence becomes U+FFFD), so the result is always valid JSON; quote,
// backslash, the C0 controls and 0x7F are escaped, everything else is copied unchanged.
void append_json_string(std::string& out, std::string_view text);

}  // namespace runner
