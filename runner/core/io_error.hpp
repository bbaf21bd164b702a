#pragma once

#include <string>
#include <system_error>

namespace runner {

// An I/O error as the runner's error lines show it: an OS error (system or generic category) as
// its system text and "(os error N)"; an error the program raises itself, with no OS call behind
// it (a terminal capability that does not expand), as its kind and what was wrong, with no number.
std::string describe_io_error(const std::error_code& error);

}  // namespace runner
