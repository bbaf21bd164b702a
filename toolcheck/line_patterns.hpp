#pragma once

// A text checked line by line against a list of expected lines, each a literal line, a regex, a
// glob or a wildcard for any number of lines:
//
//   using toolcheck::re, toolcheck::glob, toolcheck::any_lines;
//   toolcheck::match_lines(out, {"total 3", re(R"(took \d+ ms)"), glob("*.txt"), any_lines()});
//
// The text's lines are its runs of bytes ended by LF; a last line without LF is a line too, and
// an empty text has none. A CR before the LF is dropped unless LineEnds::Exact is asked for.
// Result::expect_stdout_lines and its siblings abort the test with the messages made here.

#include <cstddef>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "toolcheck/line_ends.hpp"

namespace toolcheck {

// One expected line.
class LinePattern {
 public:
  enum class Kind { Literal, Regex, Glob, AnyLines };

  // A literal line (without its line end), matched byte for byte; implicit, so that a list of
  // expected lines reads {"usage: greet", re("...")}.
  LinePattern(std::string line);
  LinePattern(std::string_view line) : LinePattern(std::string(line)) {}
  LinePattern(const char* line) : LinePattern(std::string(line)) {}

  // See re(), glob() and any_lines().
  static LinePattern regex(std::string pattern);
  static LinePattern glob(std::string pattern);
  static LinePattern any_lines();

  Kind kind() const { return m_kind; }
  // The literal line or the pattern as written; empty for any_lines().
  const std::string& text() const { return m_text; }

  // Whether the whole of `line` (without its line end) matches; false for an invalid regex and
  // for any_lines(), which stands for lines rather than matching one.
  bool matches(std::string_view line) const;
  // Why the regex cannot be used (std::regex_error's text), when it cannot.
  const std::optional<std::string>& error() const { return m_error; }
  // For messages: "\"text\"", "a line matching the regex \"...\"", "a line matching the glob
  // \"...\"", "any lines"; control characters escaped.
  std::string description() const;

 private:
  LinePattern(Kind kind, std::string text);

  Kind m_kind;
  std::string m_text;
  // Shared, so that copying a list of patterns does not compile its regexes again.
  std::shared_ptr<const std::regex> m_regex;
  std::optional<std::string> m_error;
};

using LinePatterns = std::vector<LinePattern>;

// A line the whole of which matches `pattern`: std::regex, ECMAScript, std::regex_match. An
// invalid pattern matches nothing, and the failure says why.
inline LinePattern re(std::string pattern) { return LinePattern::regex(std::move(pattern)); }
// A line matching the glob `pattern`: '*' stands for any run of bytes, '?' for one byte, '\'
// makes the next byte literal; anything else is itself.
inline LinePattern glob(std::string pattern) { return LinePattern::glob(std::move(pattern)); }
// Any number of lines, none included.
inline LinePattern any_lines() { return LinePattern::any_lines(); }

// Where a text first departs from its expected lines.
struct LineMismatch {
  // 1-based number of the text's line that differs; one past its last when the text ended too
  // soon. With any_lines() in the list, the line furthest into the text that no way of
  // matching got past; a line that does not match wins over the text's end.
  std::size_t line;
  // "line 3: expected \"done\", got \"don\""; "... got the end of the text"; "expected the end
  // of the text, got \"extra\""; or, first of all, the invalid regex: "the regex \"(\" is not
  // valid: ...".
  std::string message;
};

// Nothing when the text's lines match `expected` from the first to the last, else the mismatch.
std::optional<LineMismatch> match_lines(std::string_view text, const LinePatterns& expected,
                                        LineEnds line_ends = LineEnds::CrLfAsLf);
// As match_lines with any_lines() after `expected`: the text starts with these lines.
std::optional<LineMismatch> match_first_lines(std::string_view text, const LinePatterns& expected,
                                              LineEnds line_ends = LineEnds::CrLfAsLf);
// Nothing when some line of the text matches `expected`, else "no line \"x\"" or "no line
// matching the regex ...", or the invalid regex's message.
std::optional<std::string> find_line(std::string_view text, const LinePattern& expected,
                                     LineEnds line_ends = LineEnds::CrLfAsLf);

// Expected lines written as text, one per line: a line ending in " (re)" is a regex and one
// ending in " (glob)" a glob (the suffix is not part of it), a line "..." stands for any lines,
// and one ending in " (literal)" is literal even so; any other line is literal.
LinePatterns parse_line_patterns(std::string_view text);

}  // namespace toolcheck
