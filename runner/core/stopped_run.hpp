#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/core/test_descriptor.hpp"

namespace runner {

// A run that a stop request ended before its last result.
struct StoppedRun {
  // The request: its signal (or console event) number and name ("SIGINT", "Ctrl+C"), static
  // text as the platform names it.
  int signal = 0;
  std::string_view signal_name;
  // The tests that were running, in start order: their results never came.
  std::vector<TestDescriptor> running;
};

// "interrupted by SIGINT": how the runner's line and the reports name what ended a stopped run.
std::string interrupted_by(const StoppedRun& stopped);

}  // namespace runner
