#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/env.hpp"

namespace runner {

// A decimal with an optional leading "+", digits only, that fits a machine word.
std::optional<std::size_t> parse_unsigned_decimal(std::string_view text);

// How many tests may run at once: `test_threads` when given (TEST_THREADS is then not read),
// else TEST_THREADS, else `processors` (1 when it is 0). Returns the stop message when
// TEST_THREADS is not a positive integer.
std::variant<std::size_t, std::string> worker_limit(std::optional<std::size_t> test_threads,
                                                    const platform::EnvReader& env,
                                                    std::size_t processors);

// The worker stack size from TEST_MIN_STACK's value: that many bytes when it is a valid unsigned
// decimal, else 2 MiB.
std::size_t stack_size_from(const std::optional<std::string>& value);

// stack_size_from(TEST_MIN_STACK), read at the first call and remembered for the process.
std::size_t worker_stack_size();

}  // namespace runner
