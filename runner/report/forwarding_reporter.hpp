#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "runner/core/reporter.hpp"

namespace runner {

// A report that stands for others: every operation goes through forward(), which hands it to
// the report given at construction unless a derived report forwards it further. A report that
// adds to another (annotations or report files beside the console report) overrides only what
// it adds to, and passes the operation on through ForwardingReporter's own.
class ForwardingReporter : public Reporter {
 public:
  explicit ForwardingReporter(std::unique_ptr<Reporter> next) : m_next(std::move(next)) {}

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

 protected:
  using Operation = std::function<std::error_code(Reporter&)>;

  // Calls `operation` on the report given at construction and returns its error.
  [[nodiscard]] virtual std::error_code forward(const Operation& operation);
  Reporter& next() { return *m_next; }

 private:
  std::unique_ptr<Reporter> m_next;
};

}  // namespace runner
