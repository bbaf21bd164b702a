#pragma once

#include <string>
#include <vector>

#include "runner/core/test_descriptor.hpp"

namespace runner {

// A run that a stop request ended before its last result.
struct RunInterruption {
  // What ended it, as the runner's line says it ("interrupted by SIGINT").
  std::string reason;
  // The tests that were running, in start order: their results never came.
  std::vector<TestDescriptor> running;
};

}  // namespace runner
