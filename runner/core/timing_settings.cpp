/*
 * Picks the pair of limits that fits a test's kind and compares an execution time with it; a time
 * equal to a limit already reaches it.
 */
#include "runner/core/timing_settings.hpp"

namespace runner {

TimeLimits limits_for(const TimingSettings& settings, TestKind kind) {
  switch (kind) {
    case TestKind::Unit:
      return settings.unit;
    case TestKind::Integration:
      return settings.integration;
    case TestKind::Documentation:
      return settings.doc;
    case TestKind::Unspecified:
      // Leaves the switch instead of returning, so the fallback below also covers a value outside
      // the enumerators.
      break;
  }
  return TimeLimits{std::chrono::seconds(60), std::chrono::seconds(120)};
}

bool reaches_warn(const TimingSettings& settings, const TestDescriptor& test,
                  std::chrono::nanoseconds exec_time) {
  return exec_time >= limits_for(settings, test.kind).warn;
}

bool reaches_critical(const TimingSettings& settings, const TestDescriptor& test,
                      std::chrono::nanoseconds exec_time) {
  return exec_time >= limits_for(settings, test.kind).critical;
}

}  // namespace runner
