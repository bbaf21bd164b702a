#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>

#include "runner/cli/runner_options.hpp"
#include "runner/cli/select_tests.hpp"
#include "runner/core/runner_stop.hpp"

namespace runner {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// The seed of a run: --shuffle-seed (or TEST_SHUFFLE_SEED) when given, else with shuffling on
// the wall clock's nanoseconds since 1970 modulo 2^64, else none. A clock before 1970 is a stop
// whose message begins with "Failed to get system time".
std::variant<std::optional<std::uint64_t>, RunnerStop> choose_shuffle_seed(
    const RunnerOptions& options, const WallClock& now = std::chrono::system_clock::now);

// Reorders `tests` by the seeded, name-dependent rule: the same seed and the same names in the
// same order always give the same order. Only tests go here: benchmarks are never shuffled.
void shuffle_selection(std::uint64_t seed, std::span<SelectedTest> tests);

}  // namespace runner
