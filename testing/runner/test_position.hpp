#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runner/core/test_descriptor.hpp"

namespace test_support {

// Checks that the descriptor's position points at its name in `source_text` (the whole text
// of its source file): one line, end_col = start_col + name length, 1-based byte columns, and
// the name standing as a whole identifier there. Returns what is wrong, or nothing.
std::optional<std::string> check_test_position(std::string_view source_text,
                                               const runner::TestDescriptor& test);

}  // namespace test_support
