#pragma once

#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace toolcheck {

// The text a golden comparison replaces before it compares, so that what differs from one run or
// machine to the next does not make a golden file fail. Applied in this order:
//   1. the literal replacements, in the order given (the kit adds the scratch path as [SCRATCH]
//      and the tool's path as [TOOL] first, each also with '/' for '\' on Windows);
//   2. the pattern replacements (std::regex, ECMAScript), in the order given;
//   3. the ".exe" suffix: removed wherever it ends a word (".exe" not followed by a letter,
//      digit or '_'), so a golden file is the same for the Windows build;
//   4. durations: a decimal number (digits, optionally '.' and digits) not preceded by a letter,
//      digit, '_' or '.', then an optional single space, then one of the units ns, us, µs, ms,
//      s, not followed by a letter, digit or '_', becomes [DURATION]: "0.12s", "15 ms", "3 s".
// The rules that apply without being asked for (the scratch and tool paths, the ".exe" suffix,
// durations) can each be turned off, where they would rewrite the tool's own data.
enum class DefaultRedaction { ScratchPath, ToolPath, ExeSuffix, Durations };

class Redactions {
 public:
  // Replaces every occurrence of `text` (when not empty) with `placeholder`.
  Redactions& literal(std::string text, std::string placeholder);
  // Replaces every match of `pattern` with `placeholder` (a std::regex format string: $1 works).
  Redactions& pattern(const std::string& pattern, std::string placeholder);

  // Turns the default rule `rule` off (for ScratchPath and ToolPath: the kit adds no such
  // literal); without_defaults() turns all four off.
  Redactions& without(DefaultRedaction rule);
  Redactions& without_defaults();
  bool uses(DefaultRedaction rule) const;

  // Appends `other`'s literal and pattern replacements after this one's, and turns off the
  // default rules `other` turned off.
  Redactions& append(const Redactions& other);

  // `text` with every rule above applied.
  std::string apply(std::string_view text) const;

 private:
  struct Literal {
    std::string text;
    std::string placeholder;
  };
  struct Pattern {
    std::regex pattern;
    std::string placeholder;
  };
  std::vector<Literal> m_literals;
  std::vector<Pattern> m_patterns;
  // One bit per DefaultRedaction that is turned off.
  unsigned m_off = 0;
};

// Rules 3 and 4 alone, for text that has no scratch or tool of its own.
std::string redact_exe_suffix(std::string_view text);
std::string redact_durations(std::string_view text);

}  // namespace toolcheck
