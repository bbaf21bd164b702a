/*
 * Rounds to whole milliseconds once, then splits them into seconds and a zero-padded fraction.
 */
#include "runner/core/duration_text.hpp"

#include <cstdio>

namespace runner {

std::string seconds_with_millis(std::chrono::nanoseconds time) {
  // Rounding before the split lets a carry reach the seconds: 999'500'000 ns becomes 1000 ms,
  // printed as "1.000".
  const auto millis = (time.count() + 500'000) / 1'000'000;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, "%03lld", static_cast<long long>(millis % 1000));
  return std::to_string(millis / 1000) + "." + fraction;
}

}  // namespace runner
