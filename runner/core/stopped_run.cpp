/*
 * Words a stop's reason, copying the viewed signal name into an owned string.
 */
#include "runner/core/stopped_run.hpp"

namespace runner {

std::string interrupted_by(const StoppedRun& stopped) {
  return "interrupted by " + std::string(stopped.signal_name);
}

}  // namespace runner
