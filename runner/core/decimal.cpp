/*
 * Reads the digits from left to right and stops at the first failure, so with a limit of 255
 * "999x" is TooLarge, not InvalidDigit.
 */
#include "runner/core/decimal.hpp"

namespace runner {

std::variant<std::uint64_t, DecimalError> parse_decimal(std::string_view text, std::uint64_t max) {
  if (text.empty()) {
    return DecimalError::Empty;
  }
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty()) {
      return DecimalError::InvalidDigit;
    }
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return DecimalError::InvalidDigit;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // With max 255 and value 25, the digit 5 gives (255 - 5) / 10 = 25 and passes; the digit 6
    // gives 24 and fails.
    if (value > (max - digit) / 10) {
      return DecimalError::TooLarge;
    }
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace runner
