#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "runner/core/reporter.hpp"

namespace runner {

// A test's class name and test name in the JUnit document, chosen by its TestKind.
struct JunitNames {
  std::string classname;
  std::string name;

  friend bool operator==(const JunitNames&, const JunitNames&) = default;
};

JunitNames junit_names(const TestDescriptor& test);

// The JUnit XML document of a run, on one line, written at run_finished from the results
// collected until then; a repeated run has a testsuite per round ("test round K"), each written
// at its round's end. Serves no listing (the runner
// lists through the pretty report for this format): the listing operations write nothing.
class JunitReporter final : public Reporter {
 public:
  // `show_output` adds the captured output of passed tests to their testcase elements. A
  // `report_file` also shows the failed attempts of a test run more than once, as flakyFailure
  // (it passed on a retry) or rerunFailure (it failed every attempt) elements.
  JunitReporter(ReportWriter write, bool show_output, bool report_file = false);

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

 private:
  struct CollectedResult {
    TestDescriptor descriptor;
    TestOutcome outcome;
    std::chrono::nanoseconds duration{0};
    std::string output;
  };

  // The failed attempts of `outcome` as `element`s, in a report file only.
  std::string failed_attempts(std::string_view element, const TestOutcome& outcome) const;

  ReportWriter m_write;
  bool m_show_output;
  bool m_report_file;
  std::vector<CollectedResult> m_results;
};

}  // namespace runner
