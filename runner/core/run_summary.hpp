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

// The state and totals of a run. Only the coordinating thread touches it.
struct RunSummary {
  std::size_t total = 0;
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  std::size_t filtered_out = 0;
  std::optional<std::chrono::nanoseconds> elapsed;
  std::vector<TestWithOutput> failures;
  std::vector<TestWithOutput> time_limit_failures;
  std::vector<TestWithOutput> successes;
  std::vector<TestWithOutput> ignored_tests;
};

// Every report answers run_finished with success exactly when no test failed.
inline bool run_succeeded(const RunSummary& summary) { return summary.failed == 0; }

}  // namespace runner
