#pragma once

#include <chrono>

#include "runner/core/test_descriptor.hpp"

namespace runner {

struct TimeLimits {
  std::chrono::nanoseconds warn{};
  std::chrono::nanoseconds critical{};

  friend bool operator==(const TimeLimits&, const TimeLimits&) = default;
};

// The time part of the runner options: present exactly when --report-time or --ensure-time is.
struct TimingSettings {
  bool enforce = false;
  TimeLimits unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  TimeLimits integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  TimeLimits doc{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

  friend bool operator==(const TimingSettings&, const TimingSettings&) = default;
};

// The limits that apply to a test of `kind`; the unspecified kind has a fixed 60 s / 120 s.
TimeLimits limits_for(const TimingSettings& settings, TestKind kind);

bool reaches_warn(const TimingSettings& settings, const TestDescriptor& test,
                  std::chrono::nanoseconds exec_time);
bool reaches_critical(const TimingSettings& settings, const TestDescriptor& test,
                      std::chrono::nanoseconds exec_time);

}  // namespace runner
