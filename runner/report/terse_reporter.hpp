#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "runner/core/reporter.hpp"
#include "runner/report/console_writer.hpp"
#include "terminal/console_output.hpp"

namespace runner {

// The compact console report: a character per test ("." passed, "i" ignored), 87 to a line
// with a progress count, each failure on a line of its own, then the same sections and summary
// as the pretty report. Never shows execution times.
class TerseReporter : public Reporter {
 public:
  TerseReporter(std::unique_ptr<terminal::ConsoleOutput> output, bool colour, bool multi_threaded,
                bool show_output);

  std::error_code listing_started() override;
  std::error_code test_listed(const TestDescriptor& test, std::string_view kind) override;
  std::error_code listing_finished(const ListingCounts& counts) override;

  std::error_code round_started(std::size_t number, std::size_t rounds) override;
  std::error_code run_started(std::size_t test_count,
                              std::optional<std::uint64_t> shuffle_seed) override;
  std::error_code test_started(const TestDescriptor& test) override;
  std::error_code test_long_running(const TestDescriptor& test) override;
  std::error_code test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                std::optional<std::chrono::nanoseconds> exec_time,
                                std::string_view output, const RunSummary& summary) override;
  std::error_code run_finished(const RunSummary& summary) override;
  std::error_code run_stopped(const RunSummary& summary, const StoppedRun& stopped) override;

 private:
  std::error_code progress_count();

  ConsoleWriter m_writer;
  [[maybe_unused]] bool m_multi_threaded;
  bool m_show_output;
  std::size_t m_results_printed = 0;
  std::size_t m_column = 0;
  std::size_t m_total = 0;
  // The reason of the last ignored test, for the closing line of a run of one test.
  std::optional<std::string> m_ignore_reason;
};

}  // namespace runner
