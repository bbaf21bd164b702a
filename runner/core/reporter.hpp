#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

#include "runner/core/listing_counts.hpp"
#include "runner/core/run_summary.hpp"
#include "runner/core/stopped_run.hpp"
#include "runner/core/test_descriptor.hpp"
#include "runner/core/test_outcome.hpp"

namespace runner {

// Where the JSON and JUnit reports send their text. Each call hands over one complete piece (a
// whole JSON line) and must write all of it in one go; returns the I/O error of a failed write.
using ReportWriter = std::function<std::error_code(std::string_view)>;

// The one active report of the process. Called only from the coordinating thread. Every
// operation returns the I/O error of a failed write, or an empty error_code; after an error the
// caller stops at once.
//
// Listing: listing_started, test_listed per entry, listing_finished.
// Run: run_started once, test_started / test_long_running / test_finished per test,
// run_finished once (the run succeeded exactly when run_succeeded(summary)). A repeated run
// (TEST_REPEAT) is a run per round, each after round_started; summary.round says whether a
// round's run_finished is the last.
class Reporter {
 public:
  virtual ~Reporter() = default;

  [[nodiscard]] virtual std::error_code listing_started() = 0;
  // `kind` is "test" or "benchmark".
  [[nodiscard]] virtual std::error_code test_listed(const TestDescriptor& test,
                                                    std::string_view kind) = 0;
  [[nodiscard]] virtual std::error_code listing_finished(const ListingCounts& counts) = 0;

  // Round `number` of at most `rounds` begins; only a run that repeats calls it.
  [[nodiscard]] virtual std::error_code round_started(std::size_t /*number*/,
                                                      std::size_t /*rounds*/) {
    return {};
  }
  [[nodiscard]] virtual std::error_code run_started(std::size_t test_count,
                                                    std::optional<std::uint64_t> shuffle_seed) = 0;
  [[nodiscard]] virtual std::error_code test_started(const TestDescriptor& test) = 0;
  [[nodiscard]] virtual std::error_code test_long_running(const TestDescriptor& test) = 0;
  // `summary` is the run as it stood before this result was counted. A test run again carries
  // its failed attempts in `outcome.failed_attempts`.
  [[nodiscard]] virtual std::error_code test_finished(
      const TestDescriptor& test, const TestOutcome& outcome,
      std::optional<std::chrono::nanoseconds> exec_time, std::string_view output,
      const RunSummary& summary) = 0;
  [[nodiscard]] virtual std::error_code run_finished(const RunSummary& summary) = 0;
  // The run stops early instead (a stop request), with `summary` as it stood: a console report
  // ends a line left open and writes nothing else; a report file writes its end, naming the
  // tests still running as interrupted, so it can be kept whole.
  [[nodiscard]] virtual std::error_code run_stopped(const RunSummary& /*summary*/,
                                                    const StoppedRun& /*stopped*/) {
    return {};
  }
};

}  // namespace runner
