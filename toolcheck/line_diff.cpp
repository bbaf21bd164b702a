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

void append_hex(std::string& out, unsigned char byte) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[byte >> 4];
  out += hex[byte & 0xf];
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`, or 0: no overlong
// form, no surrogate, nothing past U+10FFFF.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    low = lead == 0xe0 ? 0xa0 : 0x80;
    high = lead == 0xed ? 0x9f : 0xbf;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = lead == 0xf0 ? 0x90 : 0x80;
    high = lead == 0xf4 ? 0x8f : 0xbf;
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) {
      return 0;
    }
  }
  return length;
}

// One line's bytes as a message shows them: every byte visible. Control bytes, tabs included,
// as \t, \r or \xNN; DEL, the C1 controls and bytes that are no well-formed UTF-8 as \xNN per
// byte; blanks at the line's end as \x20, so that a line differing only there shows it.
std::string shown_line(std::string_view line) {
  std::size_t content_end = line.size();
  while (content_end > 0 && line[content_end - 1] == ' ') {
    --content_end;
  }
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == ' ' && i >= content_end) {
      out += "\\x20";
    } else if (byte < 0x20 || byte == 0x7f) {
      append_hex(out, byte);
    } else if (byte >= 0x80) {
      const std::size_t length = utf8_sequence_length(line, i);
      // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
      if (length == 0 || (byte == 0xc2 && static_cast<unsigned char>(line[i + 1]) < 0xa0)) {
        append_hex(out, byte);
        if (length == 2) {
          append_hex(out, static_cast<unsigned char>(line[i + 1]));
          i += 2;
          continue;
        }
      } else {
        out.append(line.substr(i, length));
        i += length;
        continue;
      }
    } else {
      out += c;
    }
    ++i;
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
  // The lines both texts start and end with are common whatever lies between: only the middle
  // needs the table, so a long text with a small change still lines up.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) {
    out.push_back({' ', &a[head]});
    ++head;
  }
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t a_end = a.size() - tail;
  const std::size_t b_end = b.size() - tail;
  const std::size_t rows = a_end - head;
  const std::size_t columns = b_end - head;
  if ((rows + 1) * (columns + 1) > max_table_cells) {
    for (std::size_t i = head; i < a_end; ++i) {
      out.push_back({'-', &a[i]});
    }
    for (std::size_t j = head; j < b_end; ++j) {
      out.push_back({'+', &b[j]});
    }
  } else {
    // lcs[i][j]: the longest common subsequence of the middles from a[head + i] and b[head + j].
    const std::size_t width = columns + 1;
    std::vector<std::uint32_t> lcs((rows + 1) * width, 0);
    for (std::size_t i = rows; i-- > 0;) {
      for (std::size_t j = columns; j-- > 0;) {
        lcs[i * width + j] = a[head + i] == b[head + j]
                                 ? lcs[(i + 1) * width + j + 1] + 1
                                 : std::max(lcs[(i + 1) * width + j], lcs[i * width + j + 1]);
      }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < rows || j < columns) {
      if (i < rows && j < columns && a[head + i] == b[head + j]) {
        out.push_back({' ', &a[head + i]});
        ++i;
        ++j;
      } else if (i < rows && (j == columns || lcs[(i + 1) * width + j] >= lcs[i * width + j + 1])) {
        // Removals before additions, as readers of diffs expect.
        out.push_back({'-', &a[head + i]});
        ++i;
      } else {
        out.push_back({'+', &b[head + j]});
        ++j;
      }
    }
  }
  for (std::size_t k = a_end; k < a.size(); ++k) {
    out.push_back({' ', &a[k]});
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
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos;
       end = text.find('\n', start)) {
    out.append(shown_line(text.substr(start, end - start))).append("\\n");
    start = end + 1;
  }
  return out.append(shown_line(text.substr(start)));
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
