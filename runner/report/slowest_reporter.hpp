#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runner/core/reporter.hpp"
#include "runner/report/forwarding_reporter.hpp"
#include "runner/report/test_stopwatch.hpp"

namespace runner {

// How the slowest tests are written after the summary.
enum class SlowestForm {
  // "slowest tests:\n", then "    <1.234s> name\n" per test and an empty line.
  Text,
  // One JSON event line: { "type": "suite", "event": "slowest", "tests": [ { "name": "a",
  // "exec_time": 1.234 }, ... ] }.
  Json,
};

// The console report, plus (TEST_SLOWEST) the `count` slowest tests of each run after its
// summary, slowest first (equal times by name), written through `write`. Each test's time runs
// from its start to its result on `clock`, the runner's own measure as the report files take it;
// an ignored test has none. A stopped run writes none. Every operation goes to the console
// report first, whose write error ends it as it would.
class SlowestReporter final : public ForwardingReporter {
 public:
  SlowestReporter(std::unique_ptr<Reporter> console, ReportWriter write, std::size_t count,
                  SlowestForm form, std::function<std::chrono::steady_clock::time_point()> clock);

  [[nodiscard]] std::error_code run_started(std::size_t test_count,
                                            std::optional<std::uint64_t> shuffle_seed) override;
  [[nodiscard]] std::error_code test_started(const TestDescriptor& test) override;
  [[nodiscard]] std::error_code test_finished(const TestDescriptor& test,
                                              const TestOutcome& outcome,
                                              std::optional<std::chrono::nanoseconds> exec_time,
                                              std::string_view output,
                                              const RunSummary& summary) override;
  [[nodiscard]] std::error_code run_finished(const RunSummary& summary) override;

 private:
  struct Timed {
    std::string name;
    std::chrono::nanoseconds time;
  };

  ReportWriter m_write;
  std::size_t m_count;
  SlowestForm m_form;
  TestStopwatch m_stopwatch;
  std::vector<Timed> m_finished;
};

}  // namespace runner
