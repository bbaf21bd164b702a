#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "platform/env.hpp"
#include "runner/core/runner_abort.hpp"

namespace runner {

// How many tests may run at once: `test_threads` when given (TEST_THREADS is then not read),
// else TEST_THREADS, else `processors` (1 when it is 0). Stops when TEST_THREADS is not a
// positive integer.
std::variant<std::size_t, RunnerAbort> worker_limit(std::optional<std::size_t> test_threads,
                                                    const platform::EnvReader& env,
                                                    std::size_t processors);

// The worker stack size from TEST_MIN_STACK's value: that many bytes when it is a valid unsigned
// decimal, else default_stack_size (2 MiB).
std::size_t stack_size_from(const std::optional<std::string>& value);

}  // namespace runner
