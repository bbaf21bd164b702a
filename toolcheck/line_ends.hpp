#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace toolcheck {

// How a text compare treats line ends. By default a CR LF on either side reads as LF, so that
// one expected text or golden file serves a tool built for POSIX and for Windows; `Exact` keeps
// every byte, a lone CR (one not followed by LF) always stays.
enum class LineEnds { CrLfAsLf, Exact };

// `text` with each CR LF turned into LF.
std::string crlf_as_lf(std::string_view text);

// `text` as a compare with `line_ends` sees it.
inline std::string compared_text(std::string_view text, LineEnds line_ends) {
  return line_ends == LineEnds::Exact ? std::string(text) : crlf_as_lf(text);
}

// The lines of `text`, without their LF; with CrLfAsLf a CR before that LF goes too. A last line
// without a line end is a line; a text that ends with LF has no empty line after it.
std::vector<std::string_view> split_lines(std::string_view text, LineEnds line_ends);

}  // namespace toolcheck
