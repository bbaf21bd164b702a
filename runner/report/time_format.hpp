#pragma once

#include <chrono>
#include <string>

namespace runner {

// The duration in seconds (whole seconds plus nanoseconds / 10^9, in double precision) as the
// shortest decimal text that reads back as the same double: never in exponent notation, no
// fractional part when whole ("0", "0.5", "2", "0.000000001", "61.25").
std::string format_seconds(std::chrono::nanoseconds duration);

// Same rendering for any finite double.
std::string format_decimal(double value);

// The duration in seconds with exactly three decimals, rounded to the nearest millisecond
// ("0.000", "1.500", "61.250"): the form CI tools read for a JUnit time.
std::string format_milliseconds(std::chrono::nanoseconds duration);

// The moment in UTC as ISO 8601 without a zone, to the second ("2026-12-16T15:17:43"), as a
// JUnit timestamp is written.
std::string format_timestamp(std::chrono::system_clock::time_point moment);

}  // namespace runner
