/*
 * Turns the runner's events into console text through m_writer, which makes each write and gives
 * back its error for the method to return. A test's line has two halves, the name from
 * test_name_line() and the result from test_finished(). With one thread the name goes out at
 * test_started() and m_line_open records that its line still lacks a result; with several threads
 * both halves wait for test_finished(). run_finished() ends with the summary, while run_stopped()
 * only closes a line left open.
 */
#include "runner/report/pretty_reporter.hpp"

#include <string>
#include <utility>

namespace runner {
namespace {

std::optional<std::string_view> test_mode(const TestDescriptor& test) {
  // The order decides when several apply: a test that expects an abort and is also build-only gets
  // "should panic", not "compile".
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
  // For a test "a" that expects an abort this gives "test a - should panic ... "; the same test
  // when ignored gives "test a ... ".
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
  // Tests that overlap would put their names and results on each other's lines, so nothing is
  // written until the result is known.
  if (m_multi_threaded) {
    return {};
  }
  // Set ahead of the write and whatever its result, so a stop after a failed write still tries to
  // end the line.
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
  // Cleared before any write, so an error part-way through this line does not make run_stopped()
  // add a line break.
  m_line_open = false;
  // Without colour the rest of the line is one write: one call into the console per test.
  std::string line;
  // With one thread test_started() has already written the name, so the line stays empty here and
  // the result continues what is on the console.
  if (m_multi_threaded) {
    line = test_name_line(test);
  }
  std::string word;
  int colour = terminal::colour_green;
  switch (outcome.kind) {
    case OutcomeKind::Passed:
      word = "ok";
      break;
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
      word = "FAILED";
      colour = terminal::colour_red;
      break;
    case OutcomeKind::TimeLimitExceeded:
      word = "FAILED (time limit exceeded)";
      colour = terminal::colour_red;
      break;
    case OutcomeKind::Ignored:
      // A reason is added after a comma when there is one; otherwise the word stands alone.
      if (const auto reason = outcome.ignore_reason(test.ignore_message)) {
        word = "ignored, " + std::string(*reason);
      } else {
        word = "ignored";
      }
      colour = terminal::colour_yellow;
      break;
  }
  std::string suffix;
  std::optional<int> suffix_colour;
  // Needs the timing settings as well as a measured time; an ignored test shows none even if one
  // is passed in.
  if (m_timing && exec_time && outcome.kind != OutcomeKind::Ignored) {
    suffix = " <" + fixed_seconds(*exec_time, 3) + "s>";
    // The critical limit is asked first, so a time that reaches both limits is red rather than
    // yellow. Without colour the limits are not consulted.
    if (m_writer.colour() && reaches_critical(*m_timing, test, *exec_time)) {
      suffix_colour = terminal::colour_red;
    } else if (m_writer.colour() && reaches_warn(*m_timing, test, *exec_time)) {
      suffix_colour = terminal::colour_yellow;
    }
  }
  const std::string note = attempts_note(outcome);
  // With an empty note and no time, a passed test "a" adds "ok\n" after the name already written,
  // or "test a ... ok\n" as a whole when multi-threaded.
  if (!m_writer.colour()) {
    line += word;
    line += note;
    line += suffix;
    line += '\n';
    return m_writer.plain(line);
  }
  // With colour the word and the time can each have their own, so the line goes out in pieces, in
  // the same order as above. The first failing write ends it, without the closing line break.
  if (!line.empty()) {
    if (std::error_code error = m_writer.plain(line)) {
      return error;
    }
  }
  if (std::error_code error = m_writer.coloured(word, colour)) {
    return error;
  }
  if (!note.empty()) {
    if (std::error_code error = m_writer.plain(note)) {
      return error;
    }
  }
  if (!suffix.empty()) {
    // The time is coloured only if it reached a limit.
    const std::error_code error =
        suffix_colour ? m_writer.coloured(suffix, *suffix_colour) : m_writer.plain(suffix);
    if (error) {
      return error;
    }
  }
  return m_writer.plain("\n");
}

std::error_code PrettyReporter::run_finished(const RunSummary& summary) {
  // The sections come before the summary line, successes first. This one is written even if its
  // list is empty, unlike the two below.
  if (m_show_output) {
    if (std::error_code error = m_writer.section("successes", summary.successes)) {
      return error;
    }
  }
  // Failures and exceeded time limits are separate lists, each left out when empty, so a run may
  // show either, both or neither.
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
                                            const StoppedRun& /*stopped*/) {
  // The flag is reset as it is read, so a second stop adds no further line break. It is never set
  // when multi-threaded, and then nothing is written.
  return std::exchange(m_line_open, false) ? m_writer.plain("\n") : std::error_code{};
}

}  // namespace runner
