#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// A compiled terminal description: its names and its standard capabilities, each list indexed
// by the capability's position in the standard order. Absent and cancelled capabilities are
// empty. The extended (user-defined) capabilities are not kept.
struct TerminalDescription {
  std::vector<std::string> names;
  std::vector<bool> booleans;
  std::vector<std::optional<std::int32_t>> numbers;
  std::vector<std::optional<std::string>> strings;

  // Lookups by capability name. Only the capabilities the colour output uses are known by
  // name ("colors"; "bold", "sgr0", "sgr", "op", "setaf", "setab"); any other name is absent.
  std::optional<std::int32_t> number(std::string_view name) const;
  std::optional<std::string_view> string(std::string_view name) const;
};

// Parses the compiled terminfo format, with 16-bit numbers (magic 0432) or 32-bit numbers
// (magic 01036). Returns nothing for anything that is not a complete, consistent file: bad
// magic, negative counts, a section past the end, a string offset outside the string table or
// a string without its terminating NUL. Bytes after the standard sections are ignored.
std::optional<TerminalDescription> parse_terminfo(std::string_view bytes);

// The description used for MSYS terminals when none is found on disk: "cygwin", 8 colours,
// sgr0, bold, setaf and setab.
TerminalDescription msys_terminal_description();

}  // namespace terminal
