#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/test_descriptor.hpp"

namespace runner {

using TestWithOutput = std::pair<TestDescriptor, std::string>;

// Where a round stands in a repeated run (TEST_REPEAT): round `number` of at most `rounds`;
// `last` is settled before run_finished (the final round, or one that ends the repeats early).
struct RunRound {
  std::size_t number = 1;
  std::size_t rounds = 1;
  bool last = true;

  friend bool operator==(const RunRound&, const RunRound&) = default;
};

// The state and totals of a run (of one round, when it repeats). Only the coordinating thread
// touches it.
struct RunSummary {
  std::size_t total = 0;
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  std::size_t filtered_out = 0;
  // Passed tests that failed an earlier attempt; counted among `passed` too.
  std::size_t flaky = 0;
  // Set only when the run repeats.
  std::optional<RunRound> round;
  std::optional<std::chrono::nanoseconds> elapsed;
  std::vector<TestWithOutput> failures;
  std::vector<TestWithOutput> time_limit_failures;
  std::vector<TestWithOutput> successes;
  std::vector<TestWithOutput> ignored_tests;
};

// Every report answers run_finished with success exactly when no test failed.
inline bool run_succeeded(const RunSummary& summary) { return summary.failed == 0; }

}  // namespace runner
