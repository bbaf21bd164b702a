#pragma once

#include <source_location>
#include <string_view>

namespace runner {

// Stops the runner from the coordinating thread: writes the abort report for the calling thread
// to standard error and ends the process with status 101.
[[noreturn]] void stop_runner(std::string_view message,
                              std::source_location where = std::source_location::current());

}  // namespace runner
