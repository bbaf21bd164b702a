#pragma once

#include "runner/core/reporter.hpp"

namespace runner {

// The JSON event stream: one object per event, each on a line of its own, for runs and listings.
// Every line is composed in memory and handed to the writer in one call, so a line is never split
// by the report and nothing is held back in a buffer. Keeps no state between events. A test run
// more than once has a "retried" event per failed attempt before its result, and a flaky pass a
// "flaky" event after it; a repeated run a "round" event before each round.
class JsonReporter final : public Reporter {
 public:
  // `show_output` adds the captured output of passed tests ("stdout") to their result events.
  // A report file (`to_file`) also ends a stopped run: a failed event for each test still
  // running, then the suite's end; on the console a stopped run writes nothing more.
  JsonReporter(ReportWriter write, bool show_output, bool to_file = false);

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
  ReportWriter m_write;
  bool m_show_output;
  bool m_to_file;
};

}  // namespace runner
