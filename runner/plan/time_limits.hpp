#pragma once

#include <variant>

#include "platform/env.hpp"
#include "runner/core/runner_abort.hpp"
#include "runner/core/timing_settings.hpp"

namespace runner {

// Reads TEST_TIME_UNIT, TEST_TIME_INTEGRATION and TEST_TIME_DOCTEST, in that order, through
// `env`. Returns the settings, or the stop of the first malformed variable.
std::variant<TimingSettings, RunnerAbort> read_timing_settings(bool enforce,
                                                               const platform::EnvReader& env);

}  // namespace runner
