#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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

// What a JUnit report file adds to the document of the console, for the CI tools that read it.
struct JunitFileFacts {
  // The suite's hostname.
  std::string hostname;
  // The suite's timestamp is read at run_started.
  std::function<std::chrono::system_clock::time_point()> wall_clock;
  // Times a test from test_started to test_finished when no execution time comes with it.
  std::function<std::chrono::steady_clock::time_point()> steady_clock;
};

// The JUnit XML document of a run, on one line, written at run_finished from the results
// collected until then; a repeated run has a testsuite per round ("test round K"), each written
// at its round's end. Serves no listing (the runner lists through the pretty report for this
// format): the listing operations write nothing.
//
// A report file (the second constructor) adds what CI tools read: the suite's time, timestamp
// and hostname; each test case's source file and marker line and its time with three decimals;
// a failure's text in the element's body too; a skipped element for an ignored test; every
// test's captured output; the failed attempts of a test run more than once, as flakyFailure (it
// passed on a retry) or rerunFailure (it failed every attempt) elements. A stopped run still
// writes its end, each test that was running as an error.
class JunitReporter final : public Reporter {
 public:
  // The console document. `show_output` adds the captured output of passed tests to their
  // testcase elements.
  JunitReporter(ReportWriter write, bool show_output);
  // The report file's document.
  JunitReporter(ReportWriter write, JunitFileFacts facts);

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
  [[nodiscard]] std::error_code run_stopped(const RunSummary& summary,
                                            const StoppedRun& stopped) override;

 private:
  struct CollectedResult {
    TestDescriptor descriptor;
    TestOutcome outcome;
    std::chrono::nanoseconds duration{0};
    std::string output;
  };

  // The failed attempts of `outcome` as `element`s, in a report file only.
  std::string failed_attempts(std::string_view element, const TestOutcome& outcome) const;
  std::string console_document(const RunSummary& summary) const;
  std::string file_document(const RunSummary& summary, const StoppedRun* stopped) const;

  ReportWriter m_write;
  bool m_show_output = false;
  std::optional<JunitFileFacts> m_file;
  std::vector<CollectedResult> m_results;
  // For a report file: when the run and each running test started.
  std::chrono::system_clock::time_point m_run_started;
  std::map<std::string_view, std::chrono::steady_clock::time_point> m_test_started;
};

}  // namespace runner
