/*
 * Checks the time and decimal formatting against tables of exact texts, and the decimal form also
 * against random doubles. The tables concentrate on places where rounding, carrying or the
 * position of the point changes the outcome. The random test covers magnitudes that no table could
 * list, by parsing each text back.
 */
#include "runner/report/time_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace runner {
namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

// Near 123456789 neighbouring doubles are about 15 ns apart, so one extra nanosecond rounds away.
// The largest duration shows the same limit: its digits stop as soon as they identify the double.
TEST(FormatSeconds, ShortestPlainDecimal) {
  struct Row {
    const char* name;
    nanoseconds duration;
    const char* expected;
  };
  const Row rows[] = {
      {"zero", 0ns, "0"},
      {"one nanosecond", 1ns, "0.000000001"},
      {"one microsecond", 1us, "0.000001"},
      {"half a second", 500ms, "0.5"},
      {"milliseconds", 523ms, "0.523"},
      {"whole seconds have no fraction", 2s, "2"},
      {"a minute and a quarter", 61250ms, "61.25"},
      {"a day", 86400s, "86400"},
      {"a nanosecond lost to double precision", 123456789s + 1ns, "123456789"},
      {"largest duration", nanoseconds::max(), "9223372036.854776"},
  };
  for (const Row& row : rows) {
    // Names the row in a failure message, since all rows share one expectation.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(format_seconds(row.duration), row.expected);
  }
}

TEST(FormatDecimal, NeverUsesExponents) {
  struct Row {
    const char* name;
    double value;
    const char* expected;
  };
  const Row rows[] = {
      {"large whole", 1e21, "1000000000000000000000"},
      {"small", 1.5e-7, "0.00000015"},
      {"negative zero", -0.0, "0"},
      {"negative", -0.25, "-0.25"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(format_decimal(row.value), row.expected);
  }
  // The smallest positive double has exponent -324, which puts the point at -323 and so 323 zeros
  // before the 5.
  EXPECT_EQ(format_decimal(5e-324), "0." + std::string(323, '0') + "5");
}

// Whatever the magnitude, the text reads back as the very same double.
TEST(FormatDecimal, ReadsBackAsTheSameDouble) {
  // The fixed seed yields the same values on every run, so a failure can be repeated.
  std::mt19937_64 bits(20261215);
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns spread over the whole exponent range, from subnormals to the largest
    // values, which a uniform range of numbers would hardly reach.
    const double value = std::bit_cast<double>(bits());
    // Infinities and NaN have no decimal digits, and negative zero is written as "0", which would
    // not give its sign bit back.
    if (!std::isfinite(value) || value == 0) {
      continue;
    }
    const std::string text = format_decimal(value);
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    double back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(error, std::errc{}) << text;
    // The parser must consume the whole text; otherwise a valid prefix followed by stray
    // characters would pass.
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
  }
}

// 1999600us is the carry case: it rounds to 2000 ms before the split, so the seconds rise to 2 and
// the fraction becomes 000.
TEST(FormatMilliseconds, ThreeDecimalsRounded) {
  struct Row {
    const char* name;
    nanoseconds duration;
    const char* expected;
  };
  const Row rows[] = {
      {"zero", 0ns, "0.000"},
      {"below half a millisecond", 499us, "0.000"},
      {"half a millisecond rounds up", 1500us, "0.002"},
      {"leading zeros of the fraction", 7ms, "0.007"},
      {"a minute and a quarter", 61250ms, "61.250"},
      {"rounding carries into the seconds", 1999600us, "2.000"},
      {"a day", 86400s, "86400.000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(format_milliseconds(row.duration), row.expected);
  }
}

// Each moment is given as time since the epoch. 1704067199 is one second before 2024 begins, and
// the leap day lies in 2000, a century year that has one because 400 divides it.
TEST(FormatTimestamp, UtcWithoutZone) {
  using std::chrono::system_clock;
  struct Row {
    const char* name;
    system_clock::time_point moment;
    const char* expected;
  };
  const Row rows[] = {
      {"the epoch", system_clock::time_point{}, "1970-01-01T00:00:00"},
      {"fractions are cut, not rounded", system_clock::time_point{1781623063999ms},
       "2026-06-16T15:17:43"},
      {"a leap day", system_clock::time_point{951782400s}, "2000-02-29T00:00:00"},
      {"the last second of a year", system_clock::time_point{1704067199s}, "2023-12-31T23:59:59"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(format_timestamp(row.moment), row.expected);
  }
}

}  // namespace
}  // namespace runner
