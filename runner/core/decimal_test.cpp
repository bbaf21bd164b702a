/*
 * Runs parse_decimal over a table of texts and limits, with accepted numbers and each kind of
 * error on both sides of the boundaries.
 */
#include "runner/core/decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace runner {
namespace {

TEST(ParseDecimal, DigitsAfterAnOptionalPlusWithinTheLimit) {
  constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
  struct Row {
    const char* name;
    const char* text;
    std::uint64_t max;
    std::variant<std::uint64_t, DecimalError> expected;
  };
  // The two longest texts differ in the last digit only: after 1844674407370955161, a 5 still fits
  // the 64-bit limit and a 6 does not. Numbers are spelled std::uint64_t{...} because a plain int
  // would narrow and not convert to the variant.
  const Row rows[] = {
      {"digits", "42", u64_max, std::uint64_t{42}},
      {"plus", "+7", u64_max, std::uint64_t{7}},
      {"leading zeros", "007", u64_max, std::uint64_t{7}},
      {"largest", "18446744073709551615", u64_max, u64_max},
      {"one past the largest", "18446744073709551616", u64_max, DecimalError::TooLarge},
      {"at a smaller limit", "255", 255, std::uint64_t{255}},
      {"past a smaller limit", "256", 255, DecimalError::TooLarge},
      {"empty", "", u64_max, DecimalError::Empty},
      {"lone plus", "+", u64_max, DecimalError::InvalidDigit},
      {"minus", "-1", u64_max, DecimalError::InvalidDigit},
      {"two signs", "++1", u64_max, DecimalError::InvalidDigit},
      {"space", " 1", u64_max, DecimalError::InvalidDigit},
      {"trailing letter", "12x", u64_max, DecimalError::InvalidDigit},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Variants are equal only when they hold the same alternative, so a number never matches an
    // error.
    EXPECT_EQ(parse_decimal(row.text, row.max), row.expected);
  }
}

}  // namespace
}  // namespace runner
