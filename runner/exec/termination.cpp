/*
 * Maps a status to a test result; negative statuses fail too and are printed with their sign.
 */
#include "runner/exec/termination.hpp"

#include <string>

namespace runner {

TestResult termination_result(std::int32_t status) {
  if (status == 0) {
    return std::nullopt;
  }
  return "the test returned a termination value with a non-zero status code (" +
         std::to_string(status) + ") which indicates a failure";
}

}  // namespace runner
