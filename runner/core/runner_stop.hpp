#pragma once

#include <string>

namespace runner {

// A condition that stops the runner as an abort of the main thread (a malformed environment
// variable, an unreadable clock). The caller hands `message` to stop_runner.
struct RunnerStop {
  std::string message;

  friend bool operator==(const RunnerStop&, const RunnerStop&) = default;
};

}  // namespace runner
