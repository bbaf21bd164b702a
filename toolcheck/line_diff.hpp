#pragma once

#include <string>
#include <string_view>

namespace toolcheck {

// A line diff of two texts for a failure message: one line per line of the texts, " " when in
// both, "-" when only in `expected`, "+" when only in `actual`; runs of more than three unchanged
// lines away from a change shrink to "  ..." . Lines both texts share are aligned (a longest
// common subsequence; past some millions of line pairs the changed middle shows as all "-" then
// all "+"). A last line without a line end shows " (no line end)" after it. Every byte shows:
// a tab as \t, a CR as \r, blanks ending a line as \x20 each, other control bytes, DEL, the C1
// controls and each byte that is not part of well-formed UTF-8 as \xNN; other UTF-8 as it is.
std::string line_diff(std::string_view expected, std::string_view actual);

// `text` shown as a block of a message: each line prefixed with "| ", its bytes shown as
// line_diff shows them, "(empty)" for no text, " (no line end)" after a last line without one.
std::string text_block(std::string_view text);

// `text` on one line: line ends as \n, every other byte as line_diff shows it (blanks before a
// line end or the text's end as \x20).
std::string escaped_text(std::string_view text);

}  // namespace toolcheck
