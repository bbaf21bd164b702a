#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "runner/core/test_descriptor.hpp"
#include "runner/core/test_outcome.hpp"

namespace runner {

// What a worker hands back to the coordinator when a test is done.
struct FinishedTest {
  std::size_t id = 0;
  TestDescriptor descriptor;
  TestOutcome outcome;
  std::optional<std::chrono::nanoseconds> exec_time;
  std::string output;
};

}  // namespace runner
