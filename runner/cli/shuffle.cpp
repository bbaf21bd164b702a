#include "runner/cli/shuffle.hpp"

#include <cstddef>
#include <utility>

#include "runner/cli/siphash.hpp"

namespace runner {

std::variant<std::optional<std::uint64_t>, RunnerStop> choose_shuffle_seed(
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
    return RunnerStop{"Failed to get system time: the clock reads " + std::to_string(since_epoch) +
                      " ns before 1970-01-01 00:00:00 UTC"};
  }
  // A signed 64-bit count of nanoseconds is always below 2^64, so the reduction is the value.
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(since_epoch));
}

void shuffle_selection(std::uint64_t seed, std::span<SelectedTest> tests) {
  const std::size_t n = tests.size();
  if (n < 2) {
    // One test has one order and an empty selection draws nothing; skipping the names hash
    // changes no result.
    return;
  }
  SipHasher13 names;
  names.write_u64(n);
  for (const SelectedTest& test : tests) {
    names.write_u64(2);
    names.write(test.descriptor.name);
    names.write(std::string_view("\xff", 1));
    names.write_u64(0);
  }
  const std::uint64_t names_hash = names.finish();

  std::uint64_t state = seed;
  for (std::size_t i = 0; i < n; ++i) {
    SipHasher13 draw;
    draw.write_u64(state);
    draw.write_u64(names_hash);
    state = draw.finish();
    const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    if (j != i) {
      std::swap(tests[i], tests[j]);
    }
  }
}

}  // namespace runner
