/*
 * Lists the selected tests and benchmarks through the reporter and, if asked, into a log file,
 * without running them. The log is opened before the reporter's first call, so a path that cannot
 * be created leaves no partial listing behind.
 */
#include "runner/cli/list_tests.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/fs.hpp"
#include "runner/cli/select_tests.hpp"

namespace runner {

std::error_code list_tests(TestCatalogue catalogue, const RunnerOptions& options,
                           Reporter& reporter) {
  std::optional<platform::OutputFile> log;
  if (options.logfile) {
    auto created = platform::OutputFile::create(*options.logfile);
    if (const auto* error = std::get_if<std::error_code>(&created)) {
      return *error;
    }
    log.emplace(std::move(std::get<platform::OutputFile>(created)));
  }

  if (std::error_code error = reporter.listing_started()) {
    return error;
  }
  ListingCounts counts;
  for (const SelectedTest& selected : select_tests(catalogue, options)) {
    const std::string_view kind = selected.benchmark ? "benchmark" : "test";
    if (selected.benchmark) {
      ++counts.benchmarks;
    } else {
      ++counts.tests;
    }
    // Counted on top of its kind, so an ignored test raises both `tests` and `ignored`.
    if (selected.descriptor.ignore) {
      ++counts.ignored;
    }
    // The reporter goes first: if the log write then fails, this entry has been reported but is
    // not counted as logged.
    if (std::error_code error = reporter.test_listed(selected.descriptor, kind)) {
      return error;
    }
    if (log) {
      std::string line(kind);
      line += ' ';
      line += selected.descriptor.name;
      line += '\n';
      // Written through per line, so a failed write ends the listing where it happened.
      if (std::error_code error = log->write(line)) {
        return error;
      }
    }
  }
  return reporter.listing_finished(counts);
}

}  // namespace runner
