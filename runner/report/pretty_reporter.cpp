#include "runner/report/pretty_reporter.hpp"

#include <utility>

namespace runner {
namespace {

std::optional<std::string_view> test_mode(const TestDescriptor& test) {
  if (test.expectation.kind != AbortExpectation::Kind::NotExpected) {
    return "should panic";
  }
  if (test.fails_to_build) {
    return "compile fail";
  }
  if (test.build_only) {
    return "compile";
  }
  return std::nullopt;
}

}  // namespace

std::string test_name_line(const TestDescriptor& test) {
  std::string line = "test " + std::string(test.name);
  if (const auto mode = test_mode(test); mode && !test.ignore) {
    line += " - " + std::string(*mode);
  }
  return line + " ... ";
}

PrettyReporter::PrettyReporter(std::unique_ptr<terminal::ConsoleOutput> output, bool colour,
                               bool multi_threaded, std::optional<TimingSettings> timing,
                               bool show_output)
    : m_writer(std::move(output), colour),
      m_multi_threaded(multi_threaded),
      m_timing(timing),
      m_show_output(show_output) {}

std::error_code PrettyReporter::listing_started() { return {}; }

std::error_code PrettyReporter::test_listed(const TestDescriptor& test, std::string_view kind) {
  return m_writer.plain(std::string(test.name) + ": " + std::string(kind) + "\n");
}

std::error_code PrettyReporter::listing_finished(const ListingCounts& counts) {
  return m_writer.listing_counts(counts.tests, counts.benchmarks);
}

std::error_code PrettyReporter::round_started(std::size_t number, std::size_t rounds) {
  return m_writer.round_header(number, rounds);
}

std::error_code PrettyReporter::run_started(std::size_t test_count,
                                            std::optional<std::uint64_t> shuffle_seed) {
  return m_writer.run_header(test_count, shuffle_seed);
}

std::error_code PrettyReporter::test_started(const TestDescriptor& test) {
  if (m_multi_threaded) {
    return {};
  }
  m_line_open = true;
  return m_writer.plain(test_name_line(test));
}

std::error_code PrettyReporter::test_long_running(const TestDescriptor& test) {
  return m_writer.long_running_notice(test.name);
}

std::error_code PrettyReporter::test_finished(const TestDescriptor& test,
                                              const TestOutcome& outcome,
                                              std::optional<std::chrono::nanoseconds> exec_time,
                                              std::string_view, const RunSummary&) {
  m_line_open = false;
  if (m_multi_threaded) {
    if (std::error_code error = m_writer.plain(test_name_line(test))) {
      return error;
    }
  }
  std::error_code error;
  switch (outcome.kind) {
    case OutcomeKind::Passed:
      error = m_writer.coloured("ok", terminal::colour_green);
      break;
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
      error = m_writer.coloured("FAILED", terminal::colour_red);
      break;
    case OutcomeKind::TimeLimitExceeded:
      error = m_writer.coloured("FAILED (time limit exceeded)", terminal::colour_red);
      break;
    case OutcomeKind::Ignored:
      error = m_writer.coloured(
          test.ignore_message ? "ignored, " + std::string(*test.ignore_message) : "ignored",
          terminal::colour_yellow);
      break;
  }
  if (error) {
    return error;
  }
  if (const std::string note = attempts_note(outcome); !note.empty()) {
    if (std::error_code note_error = m_writer.plain(note)) {
      return note_error;
    }
  }
  if (m_timing && exec_time && outcome.kind != OutcomeKind::Ignored) {
    const std::string suffix = " <" + fixed_seconds(*exec_time, 3) + "s>";
    if (m_writer.colour() && reaches_critical(*m_timing, test, *exec_time)) {
      error = m_writer.coloured(suffix, terminal::colour_red);
    } else if (m_writer.colour() && reaches_warn(*m_timing, test, *exec_time)) {
      error = m_writer.coloured(suffix, terminal::colour_yellow);
    } else {
      error = m_writer.plain(suffix);
    }
    if (error) {
      return error;
    }
  }
  return m_writer.plain("\n");
}

std::error_code PrettyReporter::run_finished(const RunSummary& summary) {
  if (m_show_output) {
    if (std::error_code error = m_writer.section("successes", summary.successes)) {
      return error;
    }
  }
  if (summary.failed != 0) {
    if (!summary.failures.empty()) {
      if (std::error_code error = m_writer.section("failures", summary.failures)) {
        return error;
      }
    }
    if (!summary.time_limit_failures.empty()) {
      if (std::error_code error =
              m_writer.section("failures (time limit exceeded)", summary.time_limit_failures)) {
        return error;
      }
    }
  }
  return m_writer.summary_line(summary);
}

std::error_code PrettyReporter::run_stopped(const RunSummary& /*summary*/,
                                            const RunInterruption& /*interruption*/) {
  return std::exchange(m_line_open, false) ? m_writer.plain("\n") : std::error_code{};
}

}  // namespace runner
