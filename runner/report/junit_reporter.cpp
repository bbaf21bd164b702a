#include "runner/report/junit_reporter.hpp"

#include <utility>

#include "runner/report/time_format.hpp"
#include "text/xml_text.hpp"

namespace runner {
namespace {

// Class name of a unit test that sits at the top of its package.
constexpr std::string_view package_root_word = "root";

std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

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

// A failed attempt as an `element` (flakyFailure or rerunFailure): its type and message as a
// failure has them, and its failure text (the output, then the message as a note) as the body.
void append_failed_attempt(std::string& out, std::string_view element,
                           const FailedAttempt& attempt) {
  out += '<';
  out += element;
  out +=
      attempt.kind == OutcomeKind::TimeLimitExceeded ? R"( type="timeout")" : R"( type="assert")";
  std::string body = attempt.output;
  if (attempt.kind == OutcomeKind::FailedWithMessage) {
    out += R"( message=")";
    out += text::xml_attribute(attempt.message);
    out += '"';
    body += "note: " + attempt.message;
  }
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

}  // namespace

JunitNames junit_names(const TestDescriptor& test) {
  const std::string_view full = test.name;
  switch (test.kind) {
    case TestKind::Integration:
      return {"integration", std::string(full)};
    case TestKind::Unit: {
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
      return {std::string(trim(full.substr(0, separator))),
              std::string(trim(full.substr(separator + 3)))};
    }
    case TestKind::Unspecified:
      break;
  }
  return {"unknown", std::string(full)};
}

JunitReporter::JunitReporter(ReportWriter write, bool show_output, bool report_file)
    : m_write(std::move(write)), m_show_output(show_output), m_report_file(report_file) {}

std::string JunitReporter::failed_attempts(std::string_view element,
                                           const TestOutcome& outcome) const {
  std::string elements;
  if (m_report_file) {
    for (const FailedAttempt& attempt : outcome.failed_attempts) {
      append_failed_attempt(elements, element, attempt);
    }
  }
  return elements;
}

std::error_code JunitReporter::listing_started() { return {}; }

std::error_code JunitReporter::test_listed(const TestDescriptor& /*test*/,
                                           std::string_view /*kind*/) {
  return {};
}

std::error_code JunitReporter::listing_finished(const ListingCounts& /*counts*/) { return {}; }

std::error_code JunitReporter::run_started(std::size_t /*test_count*/,
                                           std::optional<std::uint64_t> /*shuffle_seed*/) {
  // The whole document goes out at run_finished: a run stopped before it leaves none.
  return {};
}

std::error_code JunitReporter::test_started(const TestDescriptor& /*test*/) { return {}; }

std::error_code JunitReporter::test_long_running(const TestDescriptor& /*test*/) { return {}; }

std::error_code JunitReporter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                             std::optional<std::chrono::nanoseconds> exec_time,
                                             std::string_view output,
                                             const RunSummary& /*summary*/) {
  m_results.push_back(
      {test, outcome, exec_time.value_or(std::chrono::nanoseconds{0}), std::string(output)});
  return {};
}

std::error_code JunitReporter::run_finished(const RunSummary& summary) {
  std::string document;
  if (!summary.round || summary.round->number == 1) {
    document += R"(<?xml version="1.0" encoding="UTF-8"?>)";
    document += "<testsuites>";
  }
  const std::string round =
      summary.round ? " round " + std::to_string(summary.round->number) : std::string();
  document += R"(<testsuite name="test)" + round + R"(" package="test" id=")";
  document += summary.round ? std::to_string(summary.round->number - 1) : "0";
  document += R"(" errors="0" failures=")";
  document += std::to_string(summary.failed);
  document += R"(" tests=")";
  document += std::to_string(summary.total);
  document += R"(" skipped=")";
  document += std::to_string(summary.ignored);
  document += R"(" >)";

  for (const CollectedResult& result : m_results) {
    const JunitNames names = junit_names(result.descriptor);
    switch (result.outcome.kind) {
      case OutcomeKind::Ignored:
        break;
      case OutcomeKind::Passed: {
        append_testcase_start(document, names, result.duration);
        std::string children = failed_attempts("flakyFailure", result.outcome);
        if (!result.output.empty() && m_show_output) {
          children += "<system-out>";
          children += text::xml_cdata(result.output);
          children += "</system-out>";
        }
        document += children.empty() ? "/>" : ">" + children + "</testcase>";
        break;
      }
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
        document += failed_attempts("rerunFailure", result.outcome);
        if (!result.output.empty()) {
          document += "<system-out>";
          document += text::xml_cdata(result.output);
          document += "</system-out>";
        }
        document += "</testcase>";
        break;
      case OutcomeKind::TimeLimitExceeded:
        append_testcase_start(document, names, result.duration);
        document += R"(><failure type="timeout"/>)";
        document += failed_attempts("rerunFailure", result.outcome);
        document += "</testcase>";
        break;
    }
  }
  document += "<system-out/><system-err/></testsuite>";
  if (!summary.round || summary.round->last) {
    document += "</testsuites>\n";
  }
  m_results.clear();
  return m_write(document);
}

}  // namespace runner
