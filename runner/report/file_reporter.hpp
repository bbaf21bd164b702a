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
// and the temporary one is removed.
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

 private:
  FileReporter(platform::AtomicFile file, const MakeReport& make_report);

  platform::AtomicFile m_file;
  // Writes into m_file, so it is declared after it and dropped before it.
  std::unique_ptr<Reporter> m_report;
};

}  // namespace runner
