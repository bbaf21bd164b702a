/*
 * Prepares text for comparison across platforms: one function rewrites CR LF as LF over a whole
 * text, the other cuts a text into views of the caller's buffer, which must outlive them.
 */
#include "toolcheck/line_ends.hpp"

namespace toolcheck {

std::string crlf_as_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text, LineEnds line_ends) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool ended = end != std::string_view::npos;
    if (!ended) {
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    if (ended && line_ends == LineEnds::CrLfAsLf && line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    // For a last line without LF this lands one past the size, which ends the loop.
    start = end + 1;
  }
  return lines;
}

}  // namespace toolcheck
