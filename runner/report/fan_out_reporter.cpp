#include "runner/report/fan_out_reporter.hpp"

#include <utility>

namespace runner {

FanOutReporter::FanOutReporter(std::unique_ptr<Reporter> console, std::vector<FileReport> files)
    : m_console(std::move(console)), m_files(std::move(files)) {}

template <typename Operation>
std::error_code FanOutReporter::each(Operation operation) {
  if (std::error_code error = operation(*m_console)) {
    return error;
  }
  for (FileReport& file : m_files) {
    if (!file.sink->failure()) {
      if (std::error_code error = operation(*file.report)) {
        file.sink->fail(error);
      }
    }
  }
  return {};
}

std::error_code FanOutReporter::listing_started() {
  return each([](Reporter& report) { return report.listing_started(); });
}

std::error_code FanOutReporter::test_listed(const TestDescriptor& test, std::string_view kind) {
  return each([&](Reporter& report) { return report.test_listed(test, kind); });
}

std::error_code FanOutReporter::listing_finished(const ListingCounts& counts) {
  return each([&](Reporter& report) { return report.listing_finished(counts); });
}

std::error_code FanOutReporter::round_started(std::size_t number, std::size_t rounds) {
  return each([&](Reporter& report) { return report.round_started(number, rounds); });
}

std::error_code FanOutReporter::run_started(std::size_t test_count,
                                            std::optional<std::uint64_t> shuffle_seed) {
  return each([&](Reporter& report) { return report.run_started(test_count, shuffle_seed); });
}

std::error_code FanOutReporter::test_started(const TestDescriptor& test) {
  return each([&](Reporter& report) { return report.test_started(test); });
}

std::error_code FanOutReporter::test_long_running(const TestDescriptor& test) {
  return each([&](Reporter& report) { return report.test_long_running(test); });
}

std::error_code FanOutReporter::test_finished(const TestDescriptor& test,
                                              const TestOutcome& outcome,
                                              std::optional<std::chrono::nanoseconds> exec_time,
                                              std::string_view output, const RunSummary& summary) {
  return each([&](Reporter& report) {
    return report.test_finished(test, outcome, exec_time, output, summary);
  });
}

std::error_code FanOutReporter::run_finished(const RunSummary& summary) {
  if (std::error_code error =
          each([&](Reporter& report) { return report.run_finished(summary); })) {
    return error;
  }
  // A repeated run's files hold every round: they are put in place after the last.
  if (summary.round && !summary.round->last) {
    return {};
  }
  commit_files();
  return {};
}

std::error_code FanOutReporter::run_stopped(const RunSummary& summary, const StoppedRun& stopped) {
  if (std::error_code error =
          each([&](Reporter& report) { return report.run_stopped(summary, stopped); })) {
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
