#pragma once

#include <chrono>
#include <string>

namespace runner {

// The duration in seconds with exactly three decimals, half a millisecond rounding up ("0.000",
// "0.007", "61.250"), as the result log and the warnings file write a test's time.
std::string seconds_with_millis(std::chrono::nanoseconds time);

}  // namespace runner
