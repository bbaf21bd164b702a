/*
 * Turns durations, doubles and moments into the text that reports print. format_seconds() goes
 * through a double and leaves the digits to format_decimal(), while format_milliseconds() stays in
 * integers so that its three decimals are exact. Nothing here keeps state between calls.
 */
#include "runner/report/time_format.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace runner {

std::string format_decimal(double value) {
  // The scientific form of the shortest round-trip text gives the significant digits and the
  // exponent; placing the point ourselves keeps exponents out of the result.
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::scientific);
  if (error != std::errc{}) {
    return "0";  // cannot happen: 64 bytes hold every double's shortest form
  }
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e_pos = text.find('e');
  if (e_pos == std::string_view::npos) {
    return std::string(text);  // "inf" or "nan"; durations never produce them
  }

  std::string_view mantissa = text.substr(0, e_pos);
  std::string result;
  if (!mantissa.empty() && mantissa.front() == '-') {
    result.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') {
      digits.push_back(c);
    }
  }
  // The copy gives atoi the terminating null it needs; it accepts the sign in both "+21" and
  // "-07".
  const int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
  // Returns a literal rather than `result`, which may already hold a '-'.
  if (digits == "0") {
    return "0";  // also for negative zero
  }

  // The point stands after `point` digits of `digits`.
  const long point = static_cast<long>(exponent) + 1;
  const long count = static_cast<long>(digits.size());
  // The point lies before all digits: 1.5e-07 gives digits "15" and point -6, so six zeros follow
  // "0." and the text is 0.00000015.
  if (point <= 0) {
    result += "0.";
    result.append(static_cast<std::size_t>(-point), '0');
    result += digits;
  } else if (point >= count) {
    // No fraction remains: 1e+21 has one digit and point 22, so 21 zeros are appended.
    result += digits;
    result.append(static_cast<std::size_t>(point - count), '0');
  } else {
    // The point falls inside the digits: 6.125e+01 has point 2 and becomes 61.25.
    result += digits.substr(0, static_cast<std::size_t>(point));
    result.push_back('.');
    result += digits.substr(static_cast<std::size_t>(point));
  }
  return result;
}

std::string format_seconds(std::chrono::nanoseconds duration) {
  // Whole seconds and the rest below 10^9 each fit a double exactly, so rounding starts only at
  // the division and the sum.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
  const auto rest = duration - whole;
  const double seconds =
      static_cast<double>(whole.count()) + static_cast<double>(rest.count()) / 1e9;
  return format_decimal(seconds);
}

std::string format_milliseconds(std::chrono::nanoseconds duration) {
  // Rounding comes before the split, so 1999.6 ms carries over to 2.000. Ties go to the even
  // millisecond: 1.5 ms and 2.5 ms both give 2.
  const auto millis = std::chrono::round<std::chrono::milliseconds>(duration).count();
  const auto whole = millis / 1000;
  const auto rest = millis % 1000;
  std::string text = std::to_string(whole) + ".";
  // Needs a non-negative duration, as a negative remainder would give characters below '0'.
  text += static_cast<char>('0' + rest / 100);
  text += static_cast<char>('0' + rest / 10 % 10);
  text += static_cast<char>('0' + rest % 10);
  return text;
}

std::string format_timestamp(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // floor, unlike a cast, rounds down before the epoch too, which keeps the time of day
  // non-negative.
  const auto seconds = floor<std::chrono::seconds>(moment);
  const auto day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss time(seconds - day);
  std::array<char, 32> text{};
  const int length = std::snprintf(
      text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
      static_cast<int>(time.seconds().count()));
  return std::string(text.data(), static_cast<std::size_t>(length));
}

}  // namespace runner
