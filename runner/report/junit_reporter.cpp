#include "runner/report/junit_reporter.hpp"

#include <utility>

#include "runner/report/repository_path.hpp"
#include "runner/report/time_format.hpp"
#include "text/xml_text.hpp"

namespace runner {
namespace {

// Class name of a unit test that sits at the top of its package.
constexpr std::string_view package_root_word = "root";

// Text made only of blanks gives an empty view. Past that check a last non-blank character must
// exist: for "  a b " first is 2 and last is 4, so three characters are kept. The result is a view
// into `text` and must not outlive it.
std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// What a report file's failure says of a time limit, in its attribute and its body.
constexpr std::string_view time_limit_text = "time limit exceeded";

// Leaves the tag open after the time attribute, so the caller must go on with "/>" or ">".
// console_document uses this to write a passed test without output as an empty element.
void append_testcase_start(std::string& out, const JunitNames& names,
                           std::chrono::nanoseconds duration) {
  out += "<testcase classname=\"";
  out += text::xml_attribute(names.classname);
  out += "\" name=\"";
  out += text::xml_attribute(names.name);
  out += "\" time=\"";
  out += format_seconds(duration);
  out += '"';
}

// A report file's testcase start tag: the console's attributes plus the source file and marker
// line, and the time with three decimals.
void append_file_testcase_start(std::string& out, const TestDescriptor& test,
                                std::chrono::nanoseconds duration) {
  const JunitNames names = junit_names(test);
  out += "<testcase classname=\"";
  out += text::xml_attribute(names.classname);
  out += "\" name=\"";
  out += text::xml_attribute(names.name);
  out += "\" file=\"";
  out += text::xml_attribute(repository_path(test.source_path));
  out += "\" line=\"";
  out += std::to_string(test.start_line);
  out += "\" time=\"";
  out += format_milliseconds(duration);
  out += "\">";
  // Only a test with tags has properties, so a report without tags stays as it was.
  if (!test.tags.empty()) {
    out += "<properties>";
    for (const std::string_view tag : test.tags.items) {
      out += R"(<property name="tag" value=")";
      out += text::xml_attribute(tag);
      out += R"("/>)";
    }
    out += "</properties>";
  }
}

// <name type="type" message="text">text</name>: CI tools show the body, others the attribute.
void append_problem(std::string& out, std::string_view name, std::string_view type,
                    std::string_view message) {
  // Only the message is escaped. `name` and `type` go in as they are and must be fixed words that
  // are valid in XML.
  out += '<';
  out += name;
  out += " message=\"";
  out += text::xml_attribute(message);
  out += "\" type=\"";
  out += type;
  out += "\">";
  out += text::xml_cdata(message);
  out += "</";
  out += name;
  out += '>';
}

// A failed attempt as an `element` (flakyFailure or rerunFailure): its type and message as a
// failure has them, and its failure text (the output, then the message as a note) as the body.
void append_failed_attempt(std::string& out, std::string_view element,
                           const FailedAttempt& attempt) {
  out += '<';
  out += element;
  out +=
      attempt.kind == OutcomeKind::TimeLimitExceeded ? R"( type="timeout")" : R"( type="assert")";
  // Works on a copy, because the note may be added to it. Output "x\n" with message "m" gives
  // "x\nnote: m"; nothing is put between the two, so an output without a final line feed runs
  // straight into the note.
  std::string body = attempt.output;
  if (attempt.kind == OutcomeKind::FailedWithMessage) {
    out += R"( message=")";
    out += text::xml_attribute(attempt.message);
    out += '"';
    body += "note: " + attempt.message;
  }
  // Reached by a plain failure or a time limit without output; an attempt with a message always
  // has at least the note.
  if (body.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  out += text::xml_cdata(body);
  out += "</";
  out += element;
  out += '>';
}

// The document's start in the first round (or a run that does not repeat), then the testsuite
// start tag up to the value of its errors attribute; a repeated run's suite is "test round K".
std::string suite_start(const RunSummary& summary) {
  std::string document;
  // Later rounds leave out the declaration and the root tag, since a document may have only one of
  // each.
  if (!summary.round || summary.round->number == 1) {
    document += R"(<?xml version="1.0" encoding="UTF-8"?>)";
    document += "<testsuites>";
  }
  const std::string round =
      summary.round ? " round " + std::to_string(summary.round->number) : std::string();
  document += R"(<testsuite name="test)" + round + R"(" package="test" id=")";
  // Rounds count from 1 and ids from 0, so round 3 is named "test round 3" and has id 2. A run
  // that does not repeat has id 0, like a first round.
  document += summary.round ? std::to_string(summary.round->number - 1) : "0";
  // The errors attribute is left open on purpose. The caller writes its value and the closing
  // quote: the file form a count, the console form 0.
  document += R"(" errors=")";
  return document;
}

}  // namespace

JunitNames junit_names(const TestDescriptor& test) {
  const std::string_view full = test.name;
  switch (test.kind) {
    case TestKind::Integration:
      return {"integration", std::string(full)};
    case TestKind::Unit: {
      // Splits at the last separator, so "a::b::c" gives class "a::b" and name "c". The 2 added
      // below skips the separator itself.
      const std::size_t last_separator = full.rfind("::");
      if (last_separator == std::string_view::npos) {
        return {std::string(package_root_word), std::string(full)};
      }
      return {std::string(full.substr(0, last_separator)),
              std::string(full.substr(last_separator + 2))};
    }
    case TestKind::Documentation: {
      // Split at the first " - "; a name without one keeps its whole text as the test name.
      const std::size_t separator = full.find(" - ");
      if (separator == std::string_view::npos) {
        return {"documentation", std::string(trim(full))};
      }
      // The 3 skips " - ". Later separators stay in the name, so "a - b - c" gives class "a" and
      // name "b - c".
      return {std::string(trim(full.substr(0, separator))),
              std::string(trim(full.substr(separator + 3)))};
    }
    case TestKind::Unspecified:
      break;
  }
  return {"unknown", std::string(full)};
}

JunitReporter::JunitReporter(ReportWriter write, bool show_output)
    : m_write(std::move(write)), m_show_output(show_output) {}

// Gives one element per failed attempt in the order they were made, and an empty string when the
// test passed or failed at its first try.
std::string JunitReporter::failed_attempts(std::string_view element,
                                           const TestOutcome& outcome) const {
  std::string elements;
  if (m_file) {
    for (const FailedAttempt& attempt : outcome.failed_attempts) {
      append_failed_attempt(elements, element, attempt);
    }
  }
  return elements;
}

// Setting m_file is what selects the file form in the methods below. m_show_output plays no part
// there, because file_document writes captured output whatever the result.
JunitReporter::JunitReporter(ReportWriter write, JunitFileFacts facts)
    : m_write(std::move(write)), m_file(std::move(facts)) {}

std::error_code JunitReporter::listing_started() { return {}; }

std::error_code JunitReporter::test_listed(const TestDescriptor& /*test*/,
                                           std::string_view /*kind*/) {
  return {};
}

std::error_code JunitReporter::listing_finished(const ListingCounts& /*counts*/) { return {}; }

std::error_code JunitReporter::run_started(std::size_t /*test_count*/,
                                           std::optional<std::uint64_t> /*shuffle_seed*/) {
  // The whole document goes out at run_finished (or, for a file, at run_stopped).
  if (m_file) {
    // file_document prints this as the suite's timestamp, so run_started has to come before the
    // end of the run.
    m_run_started = m_file->wall_clock();
  }
  return {};
}

std::error_code JunitReporter::test_started(const TestDescriptor& test) {
  if (m_file) {
    // A second start under the same name replaces the first time, so names must be unique among
    // tests running at once.
    m_test_started[test.name] = m_file->steady_clock();
  }
  return {};
}

std::error_code JunitReporter::test_long_running(const TestDescriptor& /*test*/) { return {}; }

std::error_code JunitReporter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                             std::optional<std::chrono::nanoseconds> exec_time,
                                             std::string_view output,
                                             const RunSummary& /*summary*/) {
  std::chrono::nanoseconds duration = exec_time.value_or(std::chrono::nanoseconds{0});
  if (m_file) {
    const auto started = m_test_started.find(test.name);
    if (started != m_test_started.end()) {
      if (!exec_time && outcome.kind != OutcomeKind::Ignored) {
        duration = m_file->steady_clock() - started->second;
      }
      m_test_started.erase(started);
    }
  }
  // The console document shows a passed test's output only with --show-output, so a long run
  // of passing tests that print keeps none of it; a report file shows every test's output.
  const bool shown = m_file || m_show_output || outcome.kind != OutcomeKind::Passed;
  m_results.push_back({test, outcome, duration, shown ? std::string(output) : std::string()});
  return {};
}

std::error_code JunitReporter::run_finished(const RunSummary& summary) {
  // The document is composed before the results are cleared, as it is built from them. Clearing
  // keeps this round's tests out of the next round's suite, and it happens even if the write then
  // fails.
  std::string document = m_file ? file_document(summary, nullptr) : console_document(summary);
  m_results.clear();
  return m_write(document);
}

std::error_code JunitReporter::run_stopped(const RunSummary& summary, const StoppedRun& stopped) {
  if (!m_file) {
    return {};
  }
  std::string document = file_document(summary, &stopped);
  m_results.clear();
  return m_write(document);
}

std::string JunitReporter::file_document(const RunSummary& summary,
                                         const StoppedRun* stopped) const {
  const std::size_t interrupted = stopped != nullptr ? stopped->running.size() : 0;
  // A stopped run names only the tests that started; the others never ran.
  const std::size_t tests = stopped != nullptr ? m_results.size() + interrupted : summary.total;
  std::string document = suite_start(summary);
  document += std::to_string(interrupted);
  document += R"(" failures=")";
  document += std::to_string(summary.failed);
  document += R"(" tests=")";
  document += std::to_string(tests);
  document += R"(" skipped=")";
  document += std::to_string(summary.ignored);
  if (summary.elapsed) {
    document += R"(" time=")";
    document += format_milliseconds(*summary.elapsed);
  }
  document += R"(" timestamp=")";
  document += format_timestamp(m_run_started);
  document += R"(" hostname=")";
  document += text::xml_attribute(m_file->hostname);
  document += R"(">)";

  for (const CollectedResult& result : m_results) {
    append_file_testcase_start(document, result.descriptor, result.duration);
    switch (result.outcome.kind) {
      case OutcomeKind::Passed:
        break;
      case OutcomeKind::Ignored:
        if (const auto reason = result.outcome.ignore_reason(result.descriptor.ignore_message)) {
          document += R"(<skipped message=")";
          document += text::xml_attribute(*reason);
          document += R"("/>)";
        } else {
          document += "<skipped/>";
        }
        break;
      case OutcomeKind::Failed:
        // The abort report is in the captured output: it is the failure's text.
        if (result.output.empty()) {
          document += R"(<failure type="assert"/>)";
        } else {
          document += R"(<failure type="assert">)";
          document += text::xml_cdata(result.output);
          document += "</failure>";
        }
        break;
      case OutcomeKind::FailedWithMessage:
        append_problem(document, "failure", "assert", result.outcome.message);
        break;
      case OutcomeKind::TimeLimitExceeded:
        append_problem(document, "failure", "timeout", time_limit_text);
        break;
    }
    // flakyFailure is for a test that passed in the end; one skipped on a retry did not.
    document += failed_attempts(
        result.outcome.kind == OutcomeKind::Passed ? "flakyFailure" : "rerunFailure",
        result.outcome);
    if (!result.output.empty()) {
      document += "<system-out>";
      document += text::xml_cdata(result.output);
      document += "</system-out>";
    }
    document += "</testcase>";
  }
  if (stopped != nullptr) {
    const auto now = m_file->steady_clock();
    for (const TestDescriptor& test : stopped->running) {
      const auto started = m_test_started.find(test.name);
      append_file_testcase_start(
          document, test,
          started != m_test_started.end() ? now - started->second : std::chrono::nanoseconds{0});
      append_problem(document, "error", "interrupted", interrupted_by(*stopped));
      document += "</testcase>";
    }
  }
  document += "<system-out/><system-err/></testsuite>";
  // A stop ends a repeated run in the round it comes in.
  if (!summary.round || summary.round->last || stopped != nullptr) {
    document += "</testsuites>\n";
  }
  return document;
}

std::string JunitReporter::console_document(const RunSummary& summary) const {
  std::string document = suite_start(summary);
  // Gives the errors attribute left open by suite_start its value. It is always 0, because this
  // form is not written for a stopped run.
  document += R"(0" failures=")";
  document += std::to_string(summary.failed);
  document += R"(" tests=")";
  document += std::to_string(summary.total);
  document += R"(" skipped=")";
  document += std::to_string(summary.ignored);
  document += R"(" >)";

  // Ignored tests get no testcase element here but still count in the tests and skipped
  // attributes, so the elements can be fewer than the tests attribute says.
  for (const CollectedResult& result : m_results) {
    const JunitNames names = junit_names(result.descriptor);
    switch (result.outcome.kind) {
      case OutcomeKind::Ignored:
        break;
      case OutcomeKind::Passed:
        append_testcase_start(document, names, result.duration);
        if (!result.output.empty() && m_show_output) {
          // The ">" comes first because append_testcase_start leaves the tag open; the other
          // branch closes it as an empty element.
          document += "><system-out>";
          document += text::xml_cdata(result.output);
          document += "</system-out></testcase>";
        } else {
          document += "/>";
        }
        break;
      case OutcomeKind::Failed:
      case OutcomeKind::FailedWithMessage:
        append_testcase_start(document, names, result.duration);
        document += '>';
        if (result.outcome.kind == OutcomeKind::Failed) {
          document += R"(<failure type="assert"/>)";
        } else {
          document += R"(<failure message=")";
          document += text::xml_attribute(result.outcome.message);
          document += R"(" type="assert"/>)";
        }
        // Unlike a passed test's output, a failed test's is written without asking m_show_output.
        if (!result.output.empty()) {
          document += "<system-out>";
          document += text::xml_cdata(result.output);
          document += "</system-out>";
        }
        document += "</testcase>";
        break;
      case OutcomeKind::TimeLimitExceeded:
        append_testcase_start(document, names, result.duration);
        document += R"(><failure type="timeout"/></testcase>)";
        break;
    }
  }
  document += "<system-out/><system-err/></testsuite>";
  // Only the last round closes the root, matching suite_start, which opens it only in the first.
  if (!summary.round || summary.round->last) {
    document += "</testsuites>\n";
  }
  return document;
}

}  // namespace runner
