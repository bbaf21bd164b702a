/*
 * Replaces the parts of a text that vary from run to run with fixed placeholders. Rules gather in
 * a Redactions object through chainable calls, and default rules are switched off by bits in one
 * mask. `apply` then runs the literals, the patterns, the .exe removal and the durations in that
 * order, each on the result of the one before. The last two are also free functions that need no
 * rule set.
 */
#include "toolcheck/redaction.hpp"

#include <array>

namespace toolcheck {
namespace {

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Goes through `text` once, so inserted placeholders are not searched again. `from` must not be
// empty, or `start` would not move.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t found = text.find(from); found != std::string_view::npos;
       found = text.find(from, start)) {
    out.append(text.substr(start, found - start)).append(to);
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

// The length of the duration starting at `at` (a digit not preceded by a word byte or '.'), or
// 0 when none starts there.
std::size_t duration_length(std::string_view text, std::size_t at) {
  // In `v1.5s` nothing starts at the '1', which follows a word byte, nor at the '5', which follows
  // a dot.
  if (!is_digit(text[at]) || (at > 0 && (is_word_byte(text[at - 1]) || text[at - 1] == '.'))) {
    return 0;
  }
  std::size_t end = at;
  while (end < text.size() && is_digit(text[end])) {
    ++end;
  }
  if (end + 1 < text.size() && text[end] == '.' && is_digit(text[end + 1])) {
    ++end;
    while (end < text.size() && is_digit(text[end])) {
      ++end;
    }
  }
  if (end < text.size() && text[end] == ' ') {
    ++end;
  }
  // Longest first, so "ms" is not read as "m" and "s" would not leave "ms" half-matched.
  static constexpr std::array<std::string_view, 5> units = {"ms", "ns", "us", "\xC2\xB5s", "s"};
  for (const std::string_view unit : units) {
    if (text.substr(end, unit.size()) == unit) {
      const std::size_t after = end + unit.size();
      // `5 msec` is no duration: a word byte comes after `ms`, and no later unit fits.
      if (after == text.size() || !is_word_byte(text[after])) {
        return after - at;
      }
    }
  }
  return 0;
}

}  // namespace

Redactions& Redactions::literal(std::string text, std::string placeholder) {
  // Keeps the empty string away from `replace_all`, which could not advance past it.
  if (!text.empty()) {
    m_literals.push_back({std::move(text), std::move(placeholder)});
  }
  return *this;
}

Redactions& Redactions::pattern(const std::string& pattern, std::string placeholder) {
  // An invalid regex throws std::regex_error here, before any text is processed.
  m_patterns.push_back({std::regex(pattern), std::move(placeholder)});
  return *this;
}

Redactions& Redactions::without(DefaultRedaction rule) {
  m_off |= 1u << static_cast<unsigned>(rule);
  return *this;
}

Redactions& Redactions::without_defaults() {
  // A default rule left out of this list would stay on.
  for (const DefaultRedaction rule : {DefaultRedaction::ScratchPath, DefaultRedaction::ToolPath,
                                      DefaultRedaction::ExeSuffix, DefaultRedaction::Durations}) {
    without(rule);
  }
  return *this;
}

bool Redactions::uses(DefaultRedaction rule) const {
  return (m_off & (1u << static_cast<unsigned>(rule))) == 0;
}

Redactions& Redactions::append(const Redactions& other) {
  m_literals.insert(m_literals.end(), other.m_literals.begin(), other.m_literals.end());
  m_patterns.insert(m_patterns.end(), other.m_patterns.begin(), other.m_patterns.end());
  // A rule switched off on either side is off in the result.
  m_off |= other.m_off;
  return *this;
}

std::string Redactions::apply(std::string_view text) const {
  std::string out(text);
  for (const Literal& rule : m_literals) {
    out = replace_all(out, rule.text, rule.placeholder);
  }
  for (const Pattern& rule : m_patterns) {
    // Unlike a literal's placeholder, this one is a format string: `$1` inserts the first group
    // and `$$` a dollar sign.
    out = std::regex_replace(out, rule.pattern, rule.placeholder);
  }
  if (uses(DefaultRedaction::ExeSuffix)) {
    // Must follow the literals: one such as `/b/greet.exe` would not be found once the suffix was
    // gone.
    out = redact_exe_suffix(out);
  }
  return uses(DefaultRedaction::Durations) ? redact_durations(out) : out;
}

std::string redact_exe_suffix(std::string_view text) {
  constexpr std::string_view suffix = ".exe";
  std::string out;
  std::size_t start = 0;
  for (std::size_t found = text.find(suffix); found != std::string_view::npos;
       found = text.find(suffix, found + 1)) {
    const std::size_t after = found + suffix.size();
    if (after < text.size() && is_word_byte(text[after])) {
      // `start` stays put, so the skipped match is copied with the next piece: `a.exec b.exe`
      // gives `a.exec b`.
      continue;
    }
    out.append(text.substr(start, found - start));
    start = after;
  }
  out.append(text.substr(start));
  return out;
}

std::string redact_durations(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (const std::size_t length = duration_length(text, i); length > 0) {
      out.append("[DURATION]");
      // Steps over the whole match, 5 bytes for `15 ms` and 4 for `1.5s`.
      i += length;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

}  // namespace toolcheck
