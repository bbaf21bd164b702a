#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <variant>

#include "platform/atomic_file.hpp"
#include "runner/core/reporter.hpp"

namespace runner {

// A report written to a file that appears whole or not at all: the report's text goes to a
// temporary file beside `path`, and run_finished, once the report has written its end, puts it
// in place of `path`. Dropped before that (a run stopped by an error), the file is not written
// and the temporary one is removed. A device or a FIFO is written as the report goes.
//
// A failing file never fails the run's report operations: one bad file must not stop the
// console report or the other files. It stops being written, its temporary file goes at once,
// and failure() holds the error for the runner to name the path.
class FileReporter final : public Reporter {
 public:
  // Builds the report that writes into the file (a JunitReporter, a JsonReporter).
  using MakeReport = std::function<std::unique_ptr<Reporter>(ReportWriter)>;

  // Fails with the OS error when the temporary file cannot be created.
  static std::variant<std::unique_ptr<FileReporter>, std::error_code> create(
      const std::filesystem::path& path, const MakeReport& make_report);

  [[nodiscard]] std::error_code listing_started() override;
  [[nodiscard]] std::error_code test_listed(const TestDescriptor& test,
                                            std::string_view kind) override;
  [[nodiscard]] std::error_code listing_finished(const ListingCounts& counts) override;

  [[nodiscard]] std::error_code run_started(std::size_t test_count,
                                            std::optional<std::uint64_t> shuffle_seed) override;
  [[nodiscard]] std::error_code test_started(const TestDescriptor& test) override;
  [[nodiscard]] std::error_code test_long_running(const TestDescriptor& test) override;
  [[nodiscard]] std::error_code test_finished(const TestDescriptor& test,
                                              const TestOutcome& outcome,
                                              std::optional<std::chrono::nanoseconds> exec_time,
                                              std::string_view output,
                                              const RunSummary& summary) override;
  // Forwards, then commits the file.
  [[nodiscard]] std::error_code run_finished(const RunSummary& summary) override;

  // The path as it was given.
  const std::filesystem::path& path() const { return m_file.path(); }
  // The first error of a write or of the commit; empty while the file is sound.
  std::error_code failure() const { return m_failure; }

 private:
  FileReporter(platform::AtomicFile file, const MakeReport& make_report);
  // Runs one operation of the report unless the file failed already, and keeps its error.
  template <typename Operation>
  std::error_code guarded(Operation operation);

  platform::AtomicFile m_file;
  std::error_code m_failure;
  // Writes into m_file, so it is declared after it and dropped before it.
  std::unique_ptr<Reporter> m_report;
};

}  // namespace runner
