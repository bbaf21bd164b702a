#pragma once

#include <string>
#include <string_view>

namespace toolcheck {

// A line diff of two texts for a failure message: one line per line of the texts, " " when in
// both, "-" when only in `expected`, "+" when only in `actual`; runs of more than three unchanged
// lines away from a change shrink to "  ..." . A last line without a line end shows " (no line
// end)" after it; a control character other than a tab shows as \xNN (\r as \r).
std::string line_diff(std::string_view expected, std::string_view actual);

// `text` shown as a block of a message: each line prefixed with "| ", control characters shown
// as line_diff shows them, "(empty)" for no text, " (no line end)" after a last line without one.
std::string text_block(std::string_view text);

// `text` on one line: line ends and tabs as \n, \r and \t, other control characters as \xNN.
std::string escaped_text(std::string_view text);

}  // namespace toolcheck
