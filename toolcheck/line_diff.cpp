/*
 * Splits two texts into printable lines, aligns them with a longest-common-subsequence table and
 * prints the result with a mark before each line, leaving out unchanged stretches far from a
 * change. Control characters are escaped while splitting, so the comparison and the output work on
 * the same escaped lines. The diff entries point into those line vectors instead of copying them,
 * so the vectors have to outlive the entries. The block and one-line renderings reuse the same
 * escaping.
 */
#include "toolcheck/line_diff.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace toolcheck {
namespace {

constexpr std::size_t context_lines = 3;
// Past this many line pairs the table of common subsequences would be too big to build for a
// message; the texts are then shown one after the other.
constexpr std::size_t max_table_cells = std::size_t{4} << 20;

// Bytes from 0x80 up pass through unchanged, so UTF-8 text stays readable. An escape byte 0x1b
// becomes \x1b: its high half 1 and its low half 11 each index `hex`.
std::string shown_line(std::string_view line) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (const char c : line) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would test
    // below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

// "a\nb" gives "a" and "b (no line end)", while "a\n" gives just "a", because `start` then equals
// the size and the loop ends. An empty text gives no lines.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      // The note becomes part of the line, so two last lines that differ only in their line end
      // compare as different.
      lines.push_back(shown_line(text.substr(start)) + " (no line end)");
      break;
    }
    lines.push_back(shown_line(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// `text` points into one of the vectors given to diff_lines and is valid only as long as that
// vector is alive and unchanged.
struct DiffLine {
  char mark;
  const std::string* text;
};

std::vector<DiffLine> diff_lines(const std::vector<std::string>& a,
                                 const std::vector<std::string>& b) {
  std::vector<DiffLine> out;
  if ((a.size() + 1) * (b.size() + 1) > max_table_cells) {
    for (const auto& line : a) {
      out.push_back({'-', &line});
    }
    for (const auto& line : b) {
      out.push_back({'+', &line});
    }
    return out;
  }
  // lcs[i][j]: the longest common subsequence of a[i..] and b[j..].
  const std::size_t width = b.size() + 1;
  // The extra last row and column stay 0, since an empty rest has nothing in common with anything;
  // this lets the loops read i + 1 and j + 1 without bounds checks.
  std::vector<std::uint32_t> lcs((a.size() + 1) * width, 0);
  // Filled from the end, because each cell needs the ones below, to the right and diagonally after
  // it.
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      lcs[i * width + j] = a[i] == b[j]
                               ? lcs[(i + 1) * width + j + 1] + 1
                               : std::max(lcs[(i + 1) * width + j], lcs[i * width + j + 1]);
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  // Walks forward and follows the larger remaining subsequence. For {one, TWO} against {one, two},
  // "one" is kept, then both choices score 0 and the tie goes to the removal: "-TWO", "+two".
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      out.push_back({' ', &a[i]});
      ++i;
      ++j;
    } else if (i < a.size() &&
               (j == b.size() || lcs[(i + 1) * width + j] >= lcs[i * width + j + 1])) {
      // Removals before additions, as readers of diffs expect.
      out.push_back({'-', &a[i]});
      ++i;
    } else {
      out.push_back({'+', &b[j]});
      ++j;
    }
  }
  return out;
}

}  // namespace

std::string line_diff(std::string_view expected, std::string_view actual) {
  const std::vector<std::string> a = lines_of(expected);
  const std::vector<std::string> b = lines_of(actual);
  const std::vector<DiffLine> lines = diff_lines(a, b);
  // Each unchanged line is shown when a change lies within context_lines of it.
  std::vector<bool> shown(lines.size(), false);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].mark == ' ') {
      continue;
    }
    // The indices are unsigned, so the start is clamped before subtracting. A change at index 5
    // marks indices 2 to 8.
    const std::size_t from = k >= context_lines ? k - context_lines : 0;
    const std::size_t to = std::min(lines.size(), k + context_lines + 1);
    for (std::size_t m = from; m < to; ++m) {
      shown[m] = true;
    }
  }
  std::string out;
  // Set while inside a hidden run, so that the whole run prints a single "  ..." line.
  bool elided = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!shown[k]) {
      if (!elided) {
        out += "  ...\n";
        elided = true;
      }
      continue;
    }
    elided = false;
    out += lines[k].mark;
    out += *lines[k].text;
    out += '\n';
  }
  return out;
}

std::string escaped_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += shown_line(std::string_view(&c, 1));
    }
  }
  return out;
}

std::string text_block(std::string_view text) {
  if (text.empty()) {
    return "(empty)\n";
  }
  std::string out;
  for (const std::string& line : lines_of(text)) {
    out.append("| ").append(line).append("\n");
  }
  return out;
}

}  // namespace toolcheck
