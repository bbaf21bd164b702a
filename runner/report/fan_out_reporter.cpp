/*
 * Runs an operation on the console report and then on the report of each file without a kept
 * error; the two closing operations also commit the sinks, after the base class version has
 * brought them back through forward().
 */
#include "runner/report/fan_out_reporter.hpp"

#include <utility>

namespace runner {

FanOutReporter::FanOutReporter(std::unique_ptr<Reporter> console, std::vector<FileReport> files)
    : ForwardingReporter(std::move(console)), m_files(std::move(files)) {}

std::error_code FanOutReporter::forward(const Operation& operation) {
  if (std::error_code error = operation(next())) {
    return error;
  }
  for (FileReport& file : m_files) {
    if (!file.sink->failure()) {
      if (std::error_code error = operation(*file.report)) {
        // The sink's failure() then makes line-up checks skip this file in later operations, while
        // the loop goes on to the next file.
        file.sink->fail(error);
      }
    }
  }
  return {};
}

std::error_code FanOutReporter::run_finished(const RunSummary& summary) {
  if (std::error_code error = ForwardingReporter::run_finished(summary)) {
    return error;
  }
  // A repeated run's files hold every round: they are put in place after the last.
  if (summary.round && !summary.round->last) {
    // With three rounds, the first two return here; a summary without a round commits at once.
    return {};
  }
  commit_files();
  return {};
}

std::error_code FanOutReporter::run_stopped(const RunSummary& summary, const StoppedRun& stopped) {
  if (std::error_code error = ForwardingReporter::run_stopped(summary, stopped)) {
    return error;
  }
  commit_files();
  return {};
}

void FanOutReporter::commit_files() {
  for (FileReport& file : m_files) {
    file.sink->commit();
  }
}

}  // namespace runner
