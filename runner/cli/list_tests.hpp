#pragma once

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

}  // namespace runner
