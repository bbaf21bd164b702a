#pragma once

#include <memory>
#include <vector>

#include "runner/core/reporter.hpp"
#include "runner/report/forwarding_reporter.hpp"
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
class FanOutReporter final : public ForwardingReporter {
 public:
  FanOutReporter(std::unique_ptr<Reporter> console, std::vector<FileReport> files);

  [[nodiscard]] std::error_code run_finished(const RunSummary& summary) override;
  [[nodiscard]] std::error_code run_stopped(const RunSummary& summary,
                                            const StoppedRun& stopped) override;

 private:
  // The console report, then each sound file's.
  [[nodiscard]] std::error_code forward(const Operation& operation) override;
  void commit_files();

  std::vector<FileReport> m_files;
};

}  // namespace runner
