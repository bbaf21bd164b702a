#pragma once

#include <memory>
#include <vector>

#include "runner/core/reporter.hpp"

namespace runner {

// Several reports of one run as one: each operation goes to every report in order (the console
// report first), and the first error ends the operation there, as a single report's would.
class FanOutReporter final : public Reporter {
 public:
  explicit FanOutReporter(std::vector<std::unique_ptr<Reporter>> reports);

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
  [[nodiscard]] std::error_code run_finished(const RunSummary& summary) override;
  [[nodiscard]] std::error_code run_stopped() override;

 private:
  template <typename Operation>
  std::error_code each(Operation operation);

  std::vector<std::unique_ptr<Reporter>> m_reports;
};

}  // namespace runner
