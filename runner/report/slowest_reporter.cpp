/*
 * Times each test between its start and its result, and writes the longest ones once the console
 * report has finished the run. The stopwatch holds the tests under way and m_finished the measured
 * ones, both emptied by run_started(). Every override also forwards its event; run_finished()
 * forwards first, so the list follows the summary.
 */
#include "runner/report/slowest_reporter.hpp"

#include <algorithm>
#include <utility>

#include "runner/report/time_format.hpp"
#include "text/json_text.hpp"

namespace runner {

SlowestReporter::SlowestReporter(std::unique_ptr<Reporter> console, ReportWriter write,
                                 std::size_t count, SlowestForm form,
                                 std::function<std::chrono::steady_clock::time_point()> clock)
    : ForwardingReporter(std::move(console)),
      m_write(std::move(write)),
      m_count(count),
      m_form(form),
      m_stopwatch(std::move(clock)) {}

std::error_code SlowestReporter::run_started(std::size_t test_count,
                                             std::optional<std::uint64_t> shuffle_seed) {
  // A stopped run, or one whose console failed at the end, leaves its times behind; they must not
  // enter the next run's list.
  m_stopwatch.clear();
  m_finished.clear();
  return ForwardingReporter::run_started(test_count, shuffle_seed);
}

std::error_code SlowestReporter::test_started(const TestDescriptor& test) {
  m_stopwatch.start(test.name);
  return ForwardingReporter::test_started(test);
}

std::error_code SlowestReporter::test_finished(const TestDescriptor& test,
                                               const TestOutcome& outcome,
                                               std::optional<std::chrono::nanoseconds> exec_time,
                                               std::string_view output, const RunSummary& summary) {
  // The stopwatch is stopped for an ignored test too, and only the recording is skipped. The name
  // is copied because the entry outlives this call.
  if (const auto time = m_stopwatch.stop(test.name); time && outcome.kind != OutcomeKind::Ignored) {
    m_finished.push_back({std::string(test.name), *time});
  }
  return ForwardingReporter::test_finished(test, outcome, exec_time, output, summary);
}

std::error_code SlowestReporter::run_finished(const RunSummary& summary) {
  if (std::error_code error = ForwardingReporter::run_finished(summary)) {
    return error;
  }
  // Keeps the sort's middle within the list: a count of 5 with 3 measured tests shows 3.
  const std::size_t shown = std::min(m_count, m_finished.size());
  std::partial_sort(m_finished.begin(), m_finished.begin() + static_cast<std::ptrdiff_t>(shown),
                    m_finished.end(), [](const Timed& a, const Timed& b) {
                      // The sort is not stable, so the name settles equal times and keeps the
                      // order the same from run to run.
                      return a.time != b.time ? a.time > b.time : a.name < b.name;
                    });
  std::string text;
  if (m_form == SlowestForm::Json) {
    text = R"({ "type": "suite", "event": "slowest", "tests": [)";
    for (std::size_t i = 0; i < shown; ++i) {
      text += i == 0 ? " " : ", ";
      text += R"({ "name": )";
      text::append_json_string(text, m_finished[i].name);
      text += R"(, "exec_time": )";
      text += format_seconds(m_finished[i].time);
      text += " }";
    }
    // The space before the bracket belongs to a filled list; an empty one reads "tests": [] }.
    text += shown == 0 ? "] }\n" : " ] }\n";
  } else {
    text = "slowest tests:\n";
    for (std::size_t i = 0; i < shown; ++i) {
      text += "    <" + format_milliseconds(m_finished[i].time) + "s> " + m_finished[i].name + "\n";
    }
    text += "\n";
  }
  m_finished.clear();
  return m_write(text);
}

}  // namespace runner
