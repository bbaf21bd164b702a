#include "runner/cli/list_tests.hpp"

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "runner/cli/select_tests.hpp"

namespace runner {

namespace {

// The standard streams report failure only through their state; the C runtime under them has
// left the reason in errno, which is the best description we can pass on.
std::error_code stream_error() {
  const int code = errno;
  return code != 0 ? std::error_code(code, std::generic_category())
                   : std::make_error_code(std::io_errc::stream);
}

}  // namespace

std::error_code list_tests(TestCatalogue catalogue, const RunnerOptions& options,
                           Reporter& reporter) {
  std::optional<std::ofstream> log;
  if (options.logfile) {
    errno = 0;
    log.emplace(*options.logfile, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!*log) {
      return stream_error();
    }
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
    if (selected.desc.ignore) {
      ++counts.ignored;
    }
    if (std::error_code error = reporter.test_listed(selected.desc, kind)) {
      return error;
    }
    if (log) {
      std::string line(kind);
      line += ' ';
      line += selected.desc.name;
      line += '\n';
      errno = 0;
      // Flushed per line so a failed write ends the listing where it happened.
      if (!log->write(line.data(), static_cast<std::streamsize>(line.size())).flush()) {
        return stream_error();
      }
    }
  }
  return reporter.listing_finished(counts);
}

}  // namespace runner
