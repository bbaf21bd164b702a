/*
 * Turns listing and run operations into lines of JSON. An operation chains its members onto a
 * JsonLine, in the order they are to appear, then gives the finished string to m_write and returns
 * the writer's error. test_finished can write several lines for one test and stops at the first
 * that fails. run_finished and run_stopped share suite_end, which takes the failure count
 * separately from the summary. The counts come from the caller; nothing is tallied here.
 */
#include "runner/report/json_reporter.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "runner/report/time_format.hpp"
#include "text/json_text.hpp"

namespace runner {
namespace {

// Builds one event line: "{ ", members joined by ", ", " }" and a line feed.
class JsonLine {
 public:
  JsonLine() : m_text("{ ") {}

  // The value goes through append_json_string, which adds the quotes and escapes, so callers pass
  // raw text. Returning the builder itself lets members be chained, even on a temporary.
  JsonLine& text(std::string_view key, std::string_view value) {
    open_member(key);
    text::append_json_string(m_text, value);
    return *this;
  }

  JsonLine& number(std::string_view key, std::uint64_t value) {
    open_member(key);
    m_text += std::to_string(value);
    return *this;
  }

  JsonLine& boolean(std::string_view key, bool value) {
    open_member(key);
    m_text += value ? "true" : "false";
    return *this;
  }

  // An array of texts.
  JsonLine& texts(std::string_view key, std::span<const std::string_view> values) {
    open_member(key);
    m_text += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The spaces belong to the elements: two values give [ "slow", "net:v6" ], while an empty
      // span gives [] with nothing inside.
      m_text += i == 0 ? " " : ", ";
      text::append_json_string(m_text, values[i]);
    }
    m_text += values.empty() ? "]" : " ]";
    return *this;
  }

  JsonLine& seconds(std::string_view key, std::chrono::nanoseconds value) {
    open_member(key);
    // Written without quotes, so a reader gets a number: 12 ms becomes 0.012 and 2 s becomes 2.
    m_text += format_seconds(value);
    return *this;
  }

  // Hands the line over; the builder is spent afterwards.
  std::string finish() {
    m_text += " }\n";
    // The text is moved out into a returned string of its own, so it outlives a temporary builder
    // in a chained call.
    return std::move(m_text);
  }

 private:
  void open_member(std::string_view key) {
    // The count is tested before it goes up, so the first member gets no comma and each later one
    // does. The key is not escaped, so it must hold no quote or backslash.
    if (m_members++ > 0) {
      m_text += ", ";
    }
    m_text.push_back('"');
    m_text += key;  // keys are fixed ASCII words
    m_text += "\": ";
  }

  std::string m_text;
  std::size_t m_members = 0;
};

std::string_view result_word(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::Passed:
      return "ok";
    case OutcomeKind::Ignored:
      return "ignored";
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
    case OutcomeKind::TimeLimitExceeded:
      // The failure kinds share one word; append_failure tells them apart with a further member.
      // Without a default label, a compiler can warn when a new kind is not handled.
      break;
  }
  return "failed";
}

// What a failure adds to its event: the message, or the reason of a time-limit failure.
void append_failure(JsonLine& line, OutcomeKind kind, std::string_view message) {
  // A plain Failed adds nothing, and neither do Passed and Ignored, so test_finished can call this
  // for any outcome.
  if (kind == OutcomeKind::FailedWithMessage) {
    line.text("message", message);
  } else if (kind == OutcomeKind::TimeLimitExceeded) {
    line.text("reason", "time limit exceeded");
  }
}

// The suite's end: "ok" or "failed" with the counts, `failed` counting every failure.
std::string suite_end(const RunSummary& summary, std::size_t failed) {
  JsonLine line;
  line.text("type", "suite")
      .text("event", failed == 0 ? "ok" : "failed")
      .number("passed", summary.passed)
      .number("failed", failed)
      .number("ignored", summary.ignored)
      .number("measured", summary.measured)
      .number("filtered_out", summary.filtered_out);
  if (summary.flaky != 0) {
    line.number("flaky", summary.flaky);
  }
  if (summary.elapsed) {
    line.seconds("exec_time", *summary.elapsed);
  }
  return line.finish();
}

}  // namespace

JsonReporter::JsonReporter(ReportWriter write, bool show_output, bool to_file)
    : m_write(std::move(write)), m_show_output(show_output), m_to_file(to_file) {}

std::error_code JsonReporter::listing_started() {
  return m_write(JsonLine().text("type", "suite").text("event", "discovery").finish());
}

std::error_code JsonReporter::test_listed(const TestDescriptor& test, std::string_view kind) {
  // The ignore message is written even when there is none, as an empty string, so these members
  // are the same for every listed entry.
  JsonLine line;
  line.text("type", kind)
      .text("event", "discovered")
      .text("name", test.name)
      .boolean("ignore", test.ignore)
      .text("ignore_message", test.ignore_message.value_or(std::string_view{}))
      .text("source_path", test.source_path)
      .number("start_line", test.start_line)
      .number("start_col", test.start_col)
      .number("end_line", test.end_line)
      .number("end_col", test.end_col);
  // Only a test with tags has the member, so a listing without tags stays as it was.
  if (!test.tags.empty()) {
    line.texts("tags", test.tags.items);
  }
  return m_write(line.finish());
}

std::error_code JsonReporter::listing_finished(const ListingCounts& counts) {
  // Ignored entries are not added to the total: 2 tests and 1 benchmark, one of them ignored, give
  // a total of 3.
  return m_write(JsonLine()
                     .text("type", "suite")
                     .text("event", "completed")
                     .number("tests", counts.tests)
                     .number("benchmarks", counts.benchmarks)
                     .number("total", counts.tests + counts.benchmarks)
                     .number("ignored", counts.ignored)
                     .finish());
}

std::error_code JsonReporter::round_started(std::size_t number, std::size_t rounds) {
  return m_write(JsonLine()
                     .text("type", "suite")
                     .text("event", "round")
                     .number("round", number)
                     .number("rounds", rounds)
                     .finish());
}

std::error_code JsonReporter::run_started(std::size_t test_count,
                                          std::optional<std::uint64_t> shuffle_seed) {
  JsonLine line;
  line.text("type", "suite").text("event", "started").number("test_count", test_count);
  // Tests whether a seed is present, not its value, so a seed of 0 is still written.
  if (shuffle_seed) {
    line.number("shuffle_seed", *shuffle_seed);
  }
  return m_write(line.finish());
}

std::error_code JsonReporter::test_started(const TestDescriptor& test) {
  return m_write(
      JsonLine().text("type", "test").text("event", "started").text("name", test.name).finish());
}

std::error_code JsonReporter::test_long_running(const TestDescriptor& test) {
  return m_write(
      JsonLine().text("type", "test").text("event", "timeout").text("name", test.name).finish());
}

std::error_code JsonReporter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                            std::optional<std::chrono::nanoseconds> exec_time,
                                            std::string_view output,
                                            const RunSummary& /*summary*/) {
  // The failed attempts come first, numbered from 1. Their output is written whenever there is
  // some, whatever m_show_output says, since that flag concerns passed tests only.
  for (std::size_t i = 0; i < outcome.failed_attempts.size(); ++i) {
    const FailedAttempt& attempt = outcome.failed_attempts[i];
    JsonLine line;
    line.text("type", "test").text("name", test.name).text("event", "retried");
    line.number("attempt", i + 1);
    if (attempt.exec_time) {
      line.seconds("exec_time", *attempt.exec_time);
    }
    if (!attempt.output.empty()) {
      line.text("stdout", attempt.output);
    }
    append_failure(line, attempt.kind, attempt.message);
    if (std::error_code error = m_write(line.finish())) {
      return error;
    }
  }
  JsonLine line;
  line.text("type", "test").text("name", test.name).text("event", result_word(outcome.kind));
  // An ignored test never ran, so a time handed in with it would mean nothing.
  if (exec_time && outcome.kind != OutcomeKind::Ignored) {
    line.seconds("exec_time", *exec_time);
  }
  // Empty output leaves the member out altogether instead of writing an empty string.
  if (!output.empty() && (outcome.kind != OutcomeKind::Passed || m_show_output)) {
    line.text("stdout", output);
  }
  // An ignored test without a reason also takes the else branch, where append_failure adds nothing
  // for its kind. The reason is asked of the outcome, with the descriptor's message passed in.
  if (const auto reason = outcome.ignore_reason(test.ignore_message);
      outcome.kind == OutcomeKind::Ignored && reason) {
    line.text("message", *reason);
  } else {
    append_failure(line, outcome.kind, outcome.message);
  }
  // Only a failure after retries carries the count here. A flaky pass has it in the event that
  // follows, and a test that failed at the first attempt has none.
  if (outcome.is_failure() && !outcome.failed_attempts.empty()) {
    line.number("attempts", outcome.attempts());
  }
  if (std::error_code error = m_write(line.finish())) {
    return error;
  }
  if (outcome.is_flaky()) {
    return m_write(JsonLine()
                       .text("type", "test")
                       .text("name", test.name)
                       .text("event", "flaky")
                       .number("attempts", outcome.attempts())
                       .finish());
  }
  return {};
}

std::error_code JsonReporter::run_finished(const RunSummary& summary) {
  return m_write(suite_end(summary, summary.failed));
}

std::error_code JsonReporter::run_stopped(const RunSummary& summary, const StoppedRun& stopped) {
  if (!m_to_file) {
    // Success, not an error: a wrapper such as FanOutReporter ends the operation when the console
    // report returns an error, and would then never reach its files.
    return {};
  }
  for (const TestDescriptor& test : stopped.running) {
    if (std::error_code error = m_write(JsonLine()
                                            .text("type", "test")
                                            .text("name", test.name)
                                            .text("event", "failed")
                                            .text("message", interrupted_by(stopped))
                                            .finish())) {
      return error;
    }
  }
  // The interrupted tests were just written as failed events, so they are added to the count: 1
  // earlier failure and 2 tests still running give 3.
  return m_write(suite_end(summary, summary.failed + stopped.running.size()));
}

}  // namespace runner
