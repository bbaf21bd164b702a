#pragma once

#include <memory>
#include <optional>

#include "runner/core/reporter.hpp"
#include "runner/core/timing_settings.hpp"
#include "runner/report/console_writer.hpp"
#include "terminal/console_output.hpp"

namespace runner {

// The human-readable console report: a line per test ("test NAME ... ok"), the failures'
// captured output and the summary. Single-threaded it writes the name when a test starts, so a
// hanging test shows; multi-threaded the whole line when it ends. With `timing`, passed and
// failed tests show their execution time, coloured by its limits.
class PrettyReporter : public Reporter {
 public:
  PrettyReporter(std::unique_ptr<terminal::ConsoleOutput> output, bool colour, bool multi_threaded,
                 std::optional<TimingSettings> timing, bool show_output);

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
  ConsoleWriter m_writer;
  bool m_multi_threaded;
  std::optional<TimingSettings> m_timing;
  bool m_show_output;
  // A "test x ... " written and its result not yet (one test at a time).
  bool m_line_open = false;
};

// "test NAME ... " or, for a test with a mode that is not ignored, "test NAME - MODE ... ".
std::string test_name_line(const TestDescriptor& test);

}  // namespace runner
