#pragma once

#include <cstdint>

#include "runner/exec/test_catalogue.hpp"

namespace runner {

// Turns a test body's termination status into its result: success for 0, otherwise the text
// "the test returned a termination value with a non-zero status code (<status>) which
// indicates a failure".
TestResult termination_result(std::int32_t status);

}  // namespace runner
