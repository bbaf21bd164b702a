#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace terminal {

// A parameter or stack value of a parameterised capability string: a number or a string.
using ParamValue = std::variant<std::int32_t, std::string>;

// The static variables %PA..%PZ, which keep their values from one expansion to the next for
// as long as the caller keeps this object.
struct StaticVariables {
  std::array<ParamValue, 26> values{};
};

// Expands a parameterised capability string by the terminfo language: %% %c %s %d %o %x %X and
// their printf-like forms %[[:]flags][width[.precision]][doxXs], %p1-%p9, %P/%g with dynamic
// (a-z) and static (A-Z) variables, %'c', %{n}, %l, %+ %- %* %/ %m %& %| %^ %= %> %< %A %O %! %~,
// %i, and %? %t %e %; with else-if chains. Missing parameters and pops from an empty stack are 0
// (or the empty string); division by zero gives 0; a lone '%' at the end is itself. Returns nothing
// when the string cannot be expanded: an unknown or unfinished % sequence, a stack deeper than 64
// values, a width or precision above 1024, or a result longer than 64 KiB.
std::optional<std::string> expand_param_string(std::string_view text,
                                               std::span<const ParamValue> params,
                                               StaticVariables& statics);

// The same with static variables that live for this one expansion.
std::optional<std::string> expand_param_string(std::string_view text,
                                               std::span<const ParamValue> params);

}  // namespace terminal
