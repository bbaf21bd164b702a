#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include "runner/core/runner_abort.hpp"
#include "runner/plan/runner_options.hpp"

namespace runner {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// The seed of a run: --shuffle-seed (or TEST_SHUFFLE_SEED) when given, else with shuffling on
// the wall clock's nanoseconds since 1970 modulo 2^64, else none. A clock before 1970 is a stop
// whose message begins with "Failed to get system time".
std::variant<std::optional<std::uint64_t>, RunnerAbort> choose_shuffle_seed(
    const RunnerOptions& options, const WallClock& now = std::chrono::system_clock::now);

}  // namespace runner
