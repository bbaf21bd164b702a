#pragma once

#include <memory>
#include <optional>

#include "runner/core/reporter.hpp"
#include "runner/core/run_settings.hpp"
#include "runner/exec/test_catalogue.hpp"
#include "runner/plan/runner_options.hpp"
#include "terminal/terminfo.hpp"

namespace runner {

// The runner's entry, called once from main on the main thread. Reads the process's arguments
// (argc/argv on POSIX, the wide command line on Windows), then shows the help, reports a usage
// error, lists or runs `catalogue`. Returns 0 only when the process is to end with status 0;
// every other ending (usage error, I/O error, failed tests, a stop of the runner) ends the
// process with status 101 without returning.
int runner_main(TestCatalogue catalogue, int argc, char** argv);

// The one report of the process in `format` for a run with the plan's `run` settings, or, with
// `listing`, for a listing (as make_listing_reporter makes it). Writes to standard output; a
// coloured console writes colour through `description`, the plan's.
std::unique_ptr<Reporter> make_reporter(
    ReportFormat format, const RunSettings& run, bool listing, bool colour,
    const std::optional<terminal::TerminalDescription>& description);

// The report of a listing in `format`: never coloured, made as if single-threaded, junit lists
// in the pretty form. Writes through `out`.
std::unique_ptr<Reporter> make_listing_reporter(ReportFormat format, ReportWriter out);

}  // namespace runner
