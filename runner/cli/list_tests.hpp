#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "runner/core/reporter.hpp"
#include "runner/exec/test_catalogue.hpp"
#include "runner/plan/runner_options.hpp"

namespace runner {

// The --list path: creates (or empties) the log file when one is set, then lists the selection
// in catalogue order through `reporter` (listing_started, test_listed per entry,
// listing_finished) and appends "<kind> <name>\n" per entry to the log. Returns the first I/O
// error, which ends the listing at once, or an empty error_code.
std::error_code list_tests(TestCatalogue catalogue, const RunnerOptions& options,
                           Reporter& reporter);

// The listing runner_discover_tests reads (TEST_LIST_FORMAT=cmake): one line per selected entry,
// in catalogue order, that CMake reads as one call with every word as it is (names with ";",
// brackets, quotes, "$" or backslashes included):
//
//   _runner_listed(<name> test|benchmark unit|integration|doc|unspecified <path> <line>
//                  0|1 (ignored) 0|1 (serial) <tag>...)
//
// The path is project-relative with "/" on every platform, the line the marker's.
std::string cmake_listing(TestCatalogue catalogue, const RunnerOptions& options);

// `text` as a CMake bracket argument, "[==[text]==]" with as many "=" as it takes that the text
// cannot close it early.
std::string cmake_bracket(std::string_view text);

}  // namespace runner
