#pragma once

#include <cstdint>
#include <span>

#include "runner/cli/select_tests.hpp"

namespace runner {

// Reorders `tests` by the seeded, name-dependent rule: the same seed and the same names in the
// same order always give the same order. Only tests go here: benchmarks are never shuffled.
void shuffle_selection(std::uint64_t seed, std::span<SelectedTest> tests);

}  // namespace runner
