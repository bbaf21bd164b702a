/*
 * Compares a descriptor's recorded position with the source text and describes the first mismatch
 * found. The checks on the numbers alone come first, because the text lookup relies on them.
 */
#include "testing/runner/test_position.hpp"

#include <cstddef>
#include <string>

namespace test_support {
namespace {

bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string where(const runner::TestDescriptor& test) {
  return std::string(test.name) + " at " + std::to_string(test.start_line) + ":" +
         std::to_string(test.start_col);
}

}  // namespace

std::optional<std::string> check_test_position(std::string_view source_text,
                                               const runner::TestDescriptor& test) {
  // A zero column would wrap around in the start_col - 1 below.
  if (test.start_line == 0 || test.start_col == 0) {
    return where(test) + ": lines and columns start at 1";
  }
  if (test.end_line != test.start_line) {
    return where(test) + ": ends on line " + std::to_string(test.end_line);
  }
  // The end column is exclusive: a three-letter name starting at column 5 ends at 8.
  if (test.end_col != test.start_col + test.name.size()) {
    return where(test) + ": ends at column " + std::to_string(test.end_col) +
           ", not just past the name";
  }
  std::size_t line_start = 0;
  for (std::uint32_t line = 1; line < test.start_line; ++line) {
    const std::size_t newline = source_text.find('\n', line_start);
    if (newline == std::string_view::npos) {
      return where(test) + ": the source has no line " + std::to_string(test.start_line);
    }
    line_start = newline + 1;
  }
  std::string_view line = source_text.substr(line_start);
  // On a last line without a newline, find returns npos and substr keeps the whole rest.
  line = line.substr(0, line.find('\n'));
  const std::size_t begin = test.start_col - 1;
  // The range test must come first, since substr throws when begin lies past the end of the line.
  if (begin > line.size() || line.substr(begin, test.name.size()) != test.name) {
    return where(test) + ": the line reads \"" + std::string(line) + "\"";
  }
  const std::size_t end = begin + test.name.size();
  // Rejects a match inside a longer word, such as "add" within "padding".
  if ((begin > 0 && is_identifier_char(line[begin - 1])) ||
      (end < line.size() && is_identifier_char(line[end]))) {
    return where(test) + ": the name is part of a longer word in \"" + std::string(line) + "\"";
  }
  return std::nullopt;
}

}  // namespace test_support
