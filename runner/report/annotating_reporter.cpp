/*
 * Adds annotations for a CI runner to what a console reporter writes. Each finished test goes to
 * the console first; if it failed or was flaky, its text is chosen, shortened where it comes from
 * captured output, and made into a workflow command. Depending on the timing, the command is
 * written at once or held in m_held until the run finishes or stops. Errors from either writer are
 * returned to the caller straight away.
 */
#include "runner/report/annotating_reporter.hpp"

#include <utility>

#include "runner/report/repository_path.hpp"
#include "runner/report/workflow_command.hpp"

namespace runner {
namespace {

// Enough for an abort report and what led to it; a CI runner cuts long annotations anyway.
constexpr std::size_t most_output_bytes = 4096;

// The end of `output` without its trailing blank lines, at most most_output_bytes long and
// starting on a character, never inside one.
std::string_view output_tail(std::string_view output) {
  // The blank end is cut before the size is measured, so it uses up none of the 4096 bytes. Empty
  // or wholly blank output finds nothing here and gives an empty tail.
  const std::size_t last = output.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos) {
    return {};
  }
  output = output.substr(0, last + 1);
  if (output.size() <= most_output_bytes) {
    return output;
  }
  std::size_t start = output.size() - most_output_bytes;
  // UTF-8 continuation bytes look like 10xxxxxx, which is what the mask tests. With 9097 bytes the
  // cut falls at 5001; if that is the second byte of a two-byte character, the start moves to 5002
  // and 4095 bytes remain.
  while (start < output.size() && (static_cast<unsigned char>(output[start]) & 0xC0U) == 0x80U) {
    ++start;
  }
  return output.substr(start);
}

// What a failed run says: its message, the time limit, or else its captured output's end.
std::string_view failure_text(OutcomeKind kind, std::string_view message, std::string_view output) {
  switch (kind) {
    case OutcomeKind::FailedWithMessage:
      return message;
    case OutcomeKind::TimeLimitExceeded:
      return "time limit exceeded";
    case OutcomeKind::Failed:
    case OutcomeKind::Passed:
    case OutcomeKind::Ignored:
      break;
  }
  const std::string_view tail = output_tail(output);
  // Keeps the annotation from being empty when the test printed nothing but blanks.
  return tail.empty() ? "test failed" : tail;
}

}  // namespace

std::string failure_annotation(const TestDescriptor& test, const TestOutcome& outcome,
                               std::string_view output) {
  const std::string file = repository_path(test.source_path);
  if (outcome.is_flaky()) {
    // `output` is from the last attempt, which passed, so the text has to come from the record of
    // the first failed one.
    const FailedAttempt& first = outcome.failed_attempts.front();
    const std::string message =
        "passed on attempt " + std::to_string(outcome.attempts()) +
        " after failing: " + std::string(failure_text(first.kind, first.message, first.output));
    return workflow_command("warning", file, test.start_line, test.name, message);
  }
  return workflow_command("error", file, test.start_line, test.name,
                          failure_text(outcome.kind, outcome.message, output));
}

AnnotatingReporter::AnnotatingReporter(std::unique_ptr<Reporter> console, ReportWriter annotate,
                                       AnnotationTiming timing)
    : ForwardingReporter(std::move(console)), m_annotate(std::move(annotate)), m_timing(timing) {}

std::error_code AnnotatingReporter::test_finished(const TestDescriptor& test,
                                                  const TestOutcome& outcome,
                                                  std::optional<std::chrono::nanoseconds> exec_time,
                                                  std::string_view output,
                                                  const RunSummary& summary) {
  // A console error returns before the annotation is made, so nothing is written or held for that
  // test.
  if (std::error_code error =
          ForwardingReporter::test_finished(test, outcome, exec_time, output, summary)) {
    return error;
  }
  if (!outcome.is_failure() && !outcome.is_flaky()) {
    return {};
  }
  std::string annotation = failure_annotation(test, outcome, output);
  if (m_timing == AnnotationTiming::AtTheEnd) {
    m_held.push_back(std::move(annotation));
    return {};
  }
  return m_annotate(annotation);
}

std::error_code AnnotatingReporter::run_finished(const RunSummary& summary) {
  if (std::error_code error = ForwardingReporter::run_finished(summary)) {
    return error;
  }
  return write_held();
}

std::error_code AnnotatingReporter::run_stopped(const RunSummary& summary,
                                                const StoppedRun& stopped) {
  if (std::error_code error = ForwardingReporter::run_stopped(summary, stopped)) {
    return error;
  }
  return write_held();
}

std::error_code AnnotatingReporter::write_held() {
  // The exchange empties m_held before the first write, so a later call repeats nothing; the taken
  // list lives until the loop ends. After a failed write the remaining annotations are dropped.
  for (const std::string& annotation : std::exchange(m_held, {})) {
    if (std::error_code error = m_annotate(annotation)) {
      return error;
    }
  }
  return {};
}

}  // namespace runner
