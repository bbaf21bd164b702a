#pragma once

#include <string>

namespace runner {

// A condition that ends the runner as an abort of the main thread (a malformed environment
// variable, an unreadable clock). The caller hands `message` to abort_runner.
struct RunnerAbort {
  std::string message;

  friend bool operator==(const RunnerAbort&, const RunnerAbort&) = default;
};

}  // namespace runner
