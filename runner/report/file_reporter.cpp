/*
 * Wraps one report so that its text goes into an AtomicFile and its errors stay inside. Each
 * operation is forwarded through guarded, which records the first error and from then on skips the
 * report. The file is committed at the end of run_finished, inside the same guard.
 */
#include "runner/report/file_reporter.hpp"

#include <utility>

namespace runner {

// The file is opened first, so make_report is called only when there is a file to write into.
std::variant<std::unique_ptr<FileReporter>, std::error_code> FileReporter::create(
    const std::filesystem::path& path, const MakeReport& make_report) {
  auto created = platform::AtomicFile::create(path);
  if (const auto* error = std::get_if<std::error_code>(&created)) {
    return *error;
  }
  // Not make_unique: the constructor is private.
  return std::unique_ptr<FileReporter>(
      new FileReporter(std::move(std::get<platform::AtomicFile>(created)), make_report));
}

// Members are initialised in the order of their declaration, so m_file is ready before make_report
// runs and may already be written to by the new report.
FileReporter::FileReporter(platform::AtomicFile file, const MakeReport& make_report)
    : m_file(std::move(file)),
      // The reporter lives on the heap and never moves, so the writer may hold `this`.
      m_report(make_report([this](std::string_view text) { return m_file.write(text); })) {}

// The result is success even when the operation fails; the error is found only through failure().
// Later operations do not reach the report, so the first error is not overwritten.
template <typename Operation>
std::error_code FileReporter::guarded(Operation operation) {
  if (!m_failure) {
    if (std::error_code error = operation()) {
      m_failure = error;
      m_file.discard();
    }
  }
  return {};
}

std::error_code FileReporter::listing_started() {
  return guarded([&] { return m_report->listing_started(); });
}

std::error_code FileReporter::test_listed(const TestDescriptor& test, std::string_view kind) {
  return guarded([&] { return m_report->test_listed(test, kind); });
}

std::error_code FileReporter::listing_finished(const ListingCounts& counts) {
  return guarded([&] { return m_report->listing_finished(counts); });
}

std::error_code FileReporter::run_started(std::size_t test_count,
                                          std::optional<std::uint64_t> shuffle_seed) {
  return guarded([&] { return m_report->run_started(test_count, shuffle_seed); });
}

std::error_code FileReporter::test_started(const TestDescriptor& test) {
  return guarded([&] { return m_report->test_started(test); });
}

std::error_code FileReporter::test_long_running(const TestDescriptor& test) {
  return guarded([&] { return m_report->test_long_running(test); });
}

std::error_code FileReporter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                            std::optional<std::chrono::nanoseconds> exec_time,
                                            std::string_view output, const RunSummary& summary) {
  return guarded(
      [&] { return m_report->test_finished(test, outcome, exec_time, output, summary); });
}

std::error_code FileReporter::run_finished(const RunSummary& summary) {
  return guarded([&] {
    // When the report cannot write its end, the commit is not reached and no truncated file takes
    // the place of `path`.
    if (std::error_code error = m_report->run_finished(summary)) {
      return error;
    }
    // Committing inside the guard means that a failed commit is kept in m_failure like a failed
    // write, and that a file which failed earlier is not committed.
    return m_file.commit();
  });
}

}  // namespace runner
