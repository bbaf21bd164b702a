#pragma once

#include <memory>
#include <vector>

#include "runner/core/reporter.hpp"
#include "runner/report/report_sink.hpp"

namespace runner {

// A report written into its file.
struct FileReport {
  // Declared before the report, which writes into it, so it is dropped after it.
  std::unique_ptr<ReportSink> sink;
  std::unique_ptr<Reporter> report;
};

// The console report and the report files of one run as one report. Each operation goes to the
// console report first, and its error ends the operation there, as a single report's would.
// Then it goes to each file's report in order, unless that file failed: a failing file never
// fails the operation, since one bad file must not stop the console report or the other files.
// Its error is kept by its sink, and it is written no more. run_finished commits every sound
// file once its report has written its end (of the last round, when the run repeats).
// run_stopped does the same: each file's report writes its end with the tests still running as
// interrupted, and the sound files are committed, so a run stopped from outside still leaves
// what it found.
class FanOutReporter final : public Reporter {
 public:
  FanOutReporter(std::unique_ptr<Reporter> console, std::vector<FileReport> files);

  [[nodiscard]] std::error_code listing_started() override;
  [[nodiscard]] std::error_code test_listed(const TestDescriptor& test,
                                            std::string_view kind) override;
  [[nodiscard]] std::error_code listing_finished(const ListingCounts& counts) override;

  [[nodiscard]] std::error_code round_started(std::size_t number, std::size_t rounds) override;
  [[nodiscard]] std::error_code run_started(std::size_t test_count,
                                            std::optional<std::uint64_t> shuffle_seed) override;
  [[nodiscard]] std::error_code test_started(const TestDescriptor& test) override;
  [[nodiscard]] std::error_code test_long_running(const TestDescriptor& test) override;
  [[nodiscard]] std::error_code test_finished(const TestDescriptor& test,
                                              const TestOutcome& outcome,
                                              std::optional<std::chrono::nanoseconds> exec_time,
                                              std::string_view output,
                                              const RunSummary& summary) override;
  [[nodiscard]] std::error_code run_finished(const RunSummary& summary) override;
  [[nodiscard]] std::error_code run_stopped(const RunSummary& summary,
                                            const StoppedRun& stopped) override;

 private:
  template <typename Operation>
  std::error_code each(Operation operation);
  void commit_files();

  std::unique_ptr<Reporter> m_console;
  std::vector<FileReport> m_files;
};

}  // namespace runner
