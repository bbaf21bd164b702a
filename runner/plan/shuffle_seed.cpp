#include "runner/plan/shuffle_seed.hpp"

#include <string>

namespace runner {

std::variant<std::optional<std::uint64_t>, RunnerAbort> choose_shuffle_seed(
    const RunnerOptions& options, const WallClock& now) {
  if (options.shuffle_seed) {
    return options.shuffle_seed;
  }
  if (!options.shuffle) {
    return std::optional<std::uint64_t>();
  }
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now().time_since_epoch()).count();
  if (since_epoch < 0) {
    return RunnerAbort{"Failed to get system time: the clock reads " + std::to_string(since_epoch) +
                       " ns before 1970-01-01 00:00:00 UTC"};
  }
  // A signed 64-bit count of nanoseconds is always below 2^64, so the reduction is the value.
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(since_epoch));
}

}  // namespace runner
