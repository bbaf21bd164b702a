#pragma once

#include <string>
#include <system_error>
#include <type_traits>

namespace runner {

// I/O errors that the runner raises itself, with no operating-system call behind them; their
// category keeps them apart from OS errors wherever an error is shown.
enum class IoError {
  // Of kind invalid data: a capability string of the terminal description does not expand.
  UnexpandableCapability = 1,
};

const std::error_category& io_error_category();
std::error_code make_error_code(IoError error);

// An I/O error as the runner's error lines show it: an OS error as its system text and
// "(os error N)", an IoError as its kind and what was wrong, with no number.
std::string describe_io_error(const std::error_code& error);

}  // namespace runner

template <>
struct std::is_error_code_enum<runner::IoError> : std::true_type {};
