#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runner/core/reporter.hpp"
#include "runner/exec/selected_tests.hpp"
#include "runner/report/forwarding_reporter.hpp"
#include "runner/report/test_stopwatch.hpp"

namespace runner {

// Each test's last result and time, as TEST_HISTORY_FILE keeps them between runs. The file is
// text: a first line "test history 1", then one line per test, "<passed|failed> <nanoseconds>
// <name>", the name running to the line's end.
struct TestHistory {
  struct Entry {
    bool failed = false;
    std::chrono::nanoseconds time{0};

    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::map<std::string, Entry, std::less<>> tests;

  friend bool operator==(const TestHistory&, const TestHistory&) = default;
};

// The history of `text`, or the one-line reason it does not read.
std::variant<TestHistory, std::string> parse_test_history(std::string_view text);
std::string render_test_history(const TestHistory& history);

// Reads the file at `path`: absent when there is none; the reason when it cannot be read or does
// not read as a history.
std::variant<std::optional<TestHistory>, std::string> read_test_history(
    const std::filesystem::path& path);

// Orders `tests` for a run after `history`: last run's failures first, then the tests it does not
// know (new ones), then the rest by descending time; ties keep their order.
void order_by_history(std::vector<SelectedTest>& tests, const TestHistory& history);

// Keeps only last run's failures; when it had none among `tests`, keeps every test and returns
// false.
bool keep_failed(std::vector<SelectedTest>& tests, const TestHistory& history);

// The report, and the history file written after each run: `history` with each test's result
// and time (from its start to its result on `clock`) of that run in place of the old; tests
// that did not run keep their old entry. Put in place whole (AtomicFile); a file that cannot be
// written costs `warn` a line, never the run. A stopped run writes nothing.
class HistoryReporter final : public ForwardingReporter {
 public:
  HistoryReporter(std::unique_ptr<Reporter> report, std::filesystem::path path, TestHistory history,
                  std::function<void(std::string_view)> warn,
                  std::function<std::chrono::steady_clock::time_point()> clock);

  [[nodiscard]] std::error_code test_started(const TestDescriptor& test) override;
  [[nodiscard]] std::error_code test_finished(const TestDescriptor& test,
                                              const TestOutcome& outcome,
                                              std::optional<std::chrono::nanoseconds> exec_time,
                                              std::string_view output,
                                              const RunSummary& summary) override;
  [[nodiscard]] std::error_code run_finished(const RunSummary& summary) override;

 private:
  std::filesystem::path m_path;
  TestHistory m_history;
  std::function<void(std::string_view)> m_warn;
  TestStopwatch m_stopwatch;
};

}  // namespace runner
