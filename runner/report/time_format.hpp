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

}  // namespace runner
