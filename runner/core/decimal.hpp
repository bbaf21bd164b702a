#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

namespace runner {

// Why a text is not an unsigned decimal: nothing at all, a character other than a digit (a lone
// "+" included), or more than the limit.
enum class DecimalError { Empty, InvalidDigit, TooLarge };

// The one unsigned decimal of the runner: an optional single leading "+", then one or more
// digits, nothing else (not even spaces), at most `max`. Every number the command line and the
// environment give is read through it.
std::variant<std::uint64_t, DecimalError> parse_decimal(std::string_view text, std::uint64_t max);

}  // namespace runner
