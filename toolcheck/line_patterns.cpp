/*
 * Checks a text against expected lines and words the failure. A LinePattern compiles its regex
 * when built and keeps a compile error instead of throwing, so the matchers ask `invalid_regex`
 * first and report it before they read the text. `match_lines` then splits the text and advances a
 * row of reachable line counts pattern by pattern, remembering the furthest failure for its
 * message. `match_first_lines` goes through it with a wildcard added, while `find_line` tests the
 * lines one at a time.
 */
#include "toolcheck/line_patterns.hpp"

#include <utility>

#include "toolcheck/line_diff.hpp"

namespace toolcheck {
namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.append(escaped_text(text)).append(1, '"');
  return out;
}

// Iterative, with the last '*' to fall back to, so that no pattern takes more than
// pattern × line steps.
bool glob_matches(std::string_view pattern, std::string_view line) {
  std::size_t p = 0;
  std::size_t l = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_line = 0;
  while (l < line.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_line = l;
      continue;
    }
    if (p < pattern.size()) {
      // A backslash as the last byte has nothing to escape and stands for itself.
      const bool escaped = pattern[p] == '\\' && p + 1 < pattern.size();
      const char want = escaped ? pattern[p + 1] : pattern[p];
      if ((!escaped && want == '?') || want == line[l]) {
        p += escaped ? 2 : 1;
        ++l;
        continue;
      }
    }
    if (star == std::string_view::npos) {
      return false;
    }
    // Lets the last '*' swallow one more byte and retries from there: with `*ab` on `aab`, the 'b'
    // fails against the second 'a', so the star takes the first 'a' and the rest matches.
    p = star + 1;
    l = ++star_line;
  }
  // The line is used up; only stars, which can match nothing, may remain in the pattern.
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

std::optional<std::string> invalid_regex(const LinePatterns& patterns) {
  for (const LinePattern& pattern : patterns) {
    if (pattern.error()) {
      return "the regex " + quoted(pattern.text()) + " is not valid: " + *pattern.error();
    }
  }
  return std::nullopt;
}

}  // namespace

LinePattern::LinePattern(std::string line) : LinePattern(Kind::Literal, std::move(line)) {}

LinePattern::LinePattern(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {
  if (m_kind == Kind::Regex) {
    try {
      // When this throws, m_regex stays null, which makes `matches` return false.
      m_regex = std::make_shared<const std::regex>(m_text);
    } catch (const std::regex_error& error) {
      m_error = error.what();
    }
  }
}

LinePattern LinePattern::regex(std::string pattern) {
  return LinePattern(Kind::Regex, std::move(pattern));
}
LinePattern LinePattern::glob(std::string pattern) {
  return LinePattern(Kind::Glob, std::move(pattern));
}
LinePattern LinePattern::any_lines() { return LinePattern(Kind::AnyLines, {}); }

bool LinePattern::matches(std::string_view line) const {
  switch (m_kind) {
    case Kind::Literal:
      return line == m_text;
    case Kind::Regex:
      return m_regex && std::regex_match(line.begin(), line.end(), *m_regex);
    case Kind::Glob:
      return glob_matches(m_text, line);
    case Kind::AnyLines:
      break;
  }
  return false;
}

std::string LinePattern::description() const {
  switch (m_kind) {
    case Kind::Literal:
      return quoted(m_text);
    case Kind::Regex:
      return "a line matching the regex " + quoted(m_text);
    case Kind::Glob:
      return "a line matching the glob " + quoted(m_text);
    case Kind::AnyLines:
      break;
  }
  return "any lines";
}

std::optional<LineMismatch> match_lines(std::string_view text, const LinePatterns& expected,
                                        LineEnds line_ends) {
  if (std::optional<std::string> invalid = invalid_regex(expected)) {
    return LineMismatch{1, std::move(*invalid)};
  }
  const std::vector<std::string_view> lines = split_lines(text, line_ends);
  const std::size_t count = lines.size();
  // reached[l]: the first p patterns can match the first l lines. One row per pattern, so the
  // work is patterns × lines at most, whatever the wildcards.
  std::vector<bool> reached(count + 1, false);
  // No pattern used covers no line; this alone makes an empty list match an empty text.
  reached[0] = true;
  // The failure furthest into the text: the line, then the pattern that did not match there.
  std::size_t worst_line = 0;
  std::size_t worst_pattern = 0;
  bool failed = false;
  // A line that does not match tells more than a text that ends, so an end only counts when no
  // line failed.
  const auto note_failure = [&](std::size_t p, std::size_t l) {
    // Ranks the text's end as 0, below each real line. At equal rank the later pattern wins: if
    // patterns 2 and 4 both fail on the same line, the message names what 4 expected.
    const auto rank = [&](std::size_t line) { return line < count ? line + 1 : std::size_t{0}; };
    if (!failed || rank(l) > rank(worst_line) ||
        (rank(l) == rank(worst_line) && p > worst_pattern)) {
      failed = true;
      worst_line = l;
      worst_pattern = p;
    }
  };
  for (std::size_t p = 0; p < expected.size(); ++p) {
    // A fresh row is needed: writing l + 1 into `reached` itself would let one pattern consume
    // several lines.
    std::vector<bool> next(count + 1, false);
    const bool wildcard = expected[p].kind() == LinePattern::Kind::AnyLines;
    bool any_reached = false;
    for (std::size_t l = 0; l <= count; ++l) {
      if (wildcard) {
        // Once some l was reached, the wildcard reaches it and all later ones: with 3 lines, a row
        // holding just 1 becomes 1, 2 and 3.
        any_reached = any_reached || reached[l];
        next[l] = any_reached;
      } else if (reached[l]) {
        if (l < count && expected[p].matches(lines[l])) {
          next[l + 1] = true;
        } else {
          note_failure(p, l);
        }
      }
    }
    reached = std::move(next);
  }
  if (reached[count]) {
    return std::nullopt;
  }
  // If the patterns can be used up before the text ends, the greatest such l is the surplus line
  // to report, with the end of the text as what was expected.
  for (std::size_t l = count; l-- > 0;) {
    if (reached[l]) {
      note_failure(expected.size(), l);
      break;
    }
  }
  const std::string got =
      worst_line < count ? quoted(lines[worst_line]) : std::string("the end of the text");
  const std::string want = worst_pattern < expected.size() ? expected[worst_pattern].description()
                                                           : std::string("the end of the text");
  return LineMismatch{worst_line + 1, "line " + std::to_string(worst_line + 1) + ": expected " +
                                          want + ", got " + got};
}

std::optional<LineMismatch> match_first_lines(std::string_view text, const LinePatterns& expected,
                                              LineEnds line_ends) {
  LinePatterns open = expected;
  open.push_back(any_lines());
  return match_lines(text, open, line_ends);
}

std::optional<std::string> find_line(std::string_view text, const LinePattern& expected,
                                     LineEnds line_ends) {
  if (std::optional<std::string> invalid = invalid_regex({expected})) {
    return invalid;
  }
  for (const std::string_view line : split_lines(text, line_ends)) {
    if (expected.matches(line)) {
      return std::nullopt;
    }
  }
  // `matches` is false for any_lines(), yet it may stand for no lines, so it counts as found even
  // in an empty text.
  if (expected.kind() == LinePattern::Kind::AnyLines) {
    return std::nullopt;
  }
  // Drops the leading "a " so that the message reads "no line matching ...".
  return expected.kind() == LinePattern::Kind::Literal ? "no line " + expected.description()
                                                       : "no " + expected.description().substr(2);
}

LinePatterns parse_line_patterns(std::string_view text) {
  LinePatterns patterns;
  for (std::string_view line : split_lines(text, LineEnds::CrLfAsLf)) {
    // Just one suffix is cut: `x (re) (literal)` is the literal line `x (re)`. The 5, 7 and 10
    // below are the suffix lengths, space included.
    if (line == "...") {
      patterns.push_back(any_lines());
    } else if (line.ends_with(" (re)")) {
      patterns.push_back(re(std::string(line.substr(0, line.size() - 5))));
    } else if (line.ends_with(" (glob)")) {
      patterns.push_back(glob(std::string(line.substr(0, line.size() - 7))));
    } else if (line.ends_with(" (literal)")) {
      patterns.emplace_back(line.substr(0, line.size() - 10));
    } else {
      patterns.emplace_back(line);
    }
  }
  return patterns;
}

}  // namespace toolcheck
