#pragma once

#include <system_error>
#include <type_traits>

namespace terminal {

// Errors the console outputs raise themselves, with no operating-system call behind them; their
// category keeps them apart from OS errors wherever an error is shown.
enum class TerminalError {
  // Of kind invalid data: a capability string of the terminal description does not expand.
  UnexpandableCapability = 1,
};

const std::error_category& terminal_error_category();
std::error_code make_error_code(TerminalError error);

}  // namespace terminal

template <>
struct std::is_error_code_enum<terminal::TerminalError> : std::true_type {};
