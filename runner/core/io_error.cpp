/*
 * Adds the number to the message only when the error's category is one of the two standard OS
 * ones.
 */
#include "runner/core/io_error.hpp"

namespace runner {

std::string describe_io_error(const std::error_code& error) {
  // Categories compare by object identity, not by name.
  if (error.category() != std::system_category() && error.category() != std::generic_category()) {
    return error.message();
  }
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace runner
