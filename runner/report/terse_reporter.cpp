/*
 * Turns run events into console text through one ConsoleWriter; where an event takes several
 * writes, the first error is returned at once and the rest are skipped. Ordinary passes and
 * ignored tests extend an open line of characters whose length is kept in m_column, while other
 * results first close that line and then take one of their own. run_started has to come before the
 * results, because it stores the total that the progress counts show. run_finished adds the
 * sections and the summary, whereas run_stopped only ends a line left open.
 */
#include "runner/report/terse_reporter.hpp"

namespace runner {
namespace {

// A line of characters is closed after 87 of them (column modulo 88 reaching 87).
constexpr std::size_t line_length = 87;

}  // namespace

TerseReporter::TerseReporter(std::unique_ptr<terminal::ConsoleOutput> output, bool colour,
                             bool multi_threaded, bool show_output)
    : m_writer(std::move(output), colour),
      m_multi_threaded(multi_threaded),
      m_show_output(show_output) {}

std::error_code TerseReporter::listing_started() { return {}; }

std::error_code TerseReporter::test_listed(const TestDescriptor& test, std::string_view kind) {
  return m_writer.plain(std::string(test.name) + ": " + std::string(kind) + "\n");
}

std::error_code TerseReporter::listing_finished(const ListingCounts&) { return {}; }

std::error_code TerseReporter::round_started(std::size_t number, std::size_t rounds) {
  return m_writer.round_header(number, rounds);
}

std::error_code TerseReporter::run_started(std::size_t test_count,
                                           std::optional<std::uint64_t> shuffle_seed) {
  m_total = test_count;
  // Without this, a reason kept from an earlier run could appear in the closing line of this one.
  m_ignore_reason.reset();
  return m_writer.run_header(test_count, shuffle_seed);
}

std::error_code TerseReporter::test_started(const TestDescriptor&) { return {}; }

std::error_code TerseReporter::test_long_running(const TestDescriptor& test) {
  return m_writer.long_running_notice(test.name);
}

std::error_code TerseReporter::progress_count() {
  // Cleared before the write, so the next character counts as the first of a new line even if this
  // write fails.
  m_column = 0;
  std::string count = " ";
  count.append(std::to_string(m_results_printed)).append("/").append(std::to_string(m_total));
  return m_writer.plain(count.append("\n"));
}

std::error_code TerseReporter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                             std::optional<std::chrono::nanoseconds>,
                                             std::string_view, const RunSummary&) {
  if (outcome.kind == OutcomeKind::Ignored) {
    if (const auto reason = outcome.ignore_reason(test.ignore_message)) {
      // Copied into a string of its own because run_finished reads it after this call has
      // returned.
      m_ignore_reason = std::string(*reason);
    }
  }
  // A flaky pass gets a line of its own, as a failure does.
  if ((outcome.kind == OutcomeKind::Passed && !outcome.is_flaky()) ||
      outcome.kind == OutcomeKind::Ignored) {
    const bool passed = outcome.kind == OutcomeKind::Passed;
    // The counters below move only once the character is written, so a failed write leaves both
    // unchanged.
    if (std::error_code error = m_writer.coloured(
            passed ? "." : "i", passed ? terminal::colour_green : terminal::colour_yellow)) {
      return error;
    }
    ++m_results_printed;
    ++m_column;
    // After 86 characters 86 % 88 is 86 and the line stays open; the 87th gives 87, and
    // progress_count ends the line and sets the column back to 0.
    if (m_column % (line_length + 1) == line_length) {
      return progress_count();
    }
    return {};
  }
  // Closes an open line of characters first. After five passes in a run of 20 this writes " 5/20",
  // which leaves out the present result because it is counted only below. Directly after another
  // failure the column is 0 and no count is repeated.
  if (m_column != 0) {
    if (std::error_code error = progress_count()) {
      return error;
    }
  }
  ++m_results_printed;
  if (std::error_code error = m_writer.plain(std::string(test.name) + " --- ")) {
    return error;
  }
  // Stable passes have returned above, so a pass that arrives here is flaky: it reads "ok" in
  // green, and everything else reads "FAILED".
  const bool flaky = outcome.is_flaky();
  if (std::error_code error = m_writer.coloured(
          flaky ? "ok" : "FAILED", flaky ? terminal::colour_green : terminal::colour_red)) {
    return error;
  }
  return m_writer.plain(attempts_note(outcome) + "\n");
}

std::error_code TerseReporter::run_finished(const RunSummary& summary) {
  if (m_show_output) {
    if (std::error_code error = m_writer.section("successes", summary.successes)) {
      return error;
    }
  }
  if (summary.failed != 0) {
    if (std::error_code error = m_writer.section("failures", summary.failures)) {
      return error;
    }
  }
  if (std::error_code error = m_writer.summary_line(summary)) {
    return error;
  }
  // m_ignore_reason holds just the latest reason, so it surely belongs to the listed test only
  // when the run had a single one.
  if (m_total == 1 && summary.ignored_tests.size() == 1 && m_ignore_reason) {
    const TestDescriptor& test = summary.ignored_tests.front().first;
    return m_writer.plain("test: " + std::string(test.name) +
                          ", ignore_message: " + *m_ignore_reason + "\n\n");
  }
  return {};
}

std::error_code TerseReporter::run_stopped(const RunSummary& /*summary*/,
                                           const StoppedRun& /*stopped*/) {
  // With column 0 the output already stands at the start of a line, and a newline would leave a
  // blank one.
  return m_column != 0 ? m_writer.plain("\n") : std::error_code{};
}

}  // namespace runner
