#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runner/core/reporter.hpp"
#include "runner/report/forwarding_reporter.hpp"

namespace runner {

// When the annotation of a failure goes out beside the console report.
enum class AnnotationTiming {
  // Right after the console report has written the result, which ends its line there.
  AtEachFailure,
  // After the console report's end (or its stop): its progress line has no end before.
  AtTheEnd,
};

// The workflow command for a failed test: "::error" naming its source file (with '/'), its
// marker line and its name, with the failure's text: the outcome's message, the time limit, or
// else the captured output (where the abort report is), its last 4 KiB at most. A flaky test
// (passed on a retry) gets a "::warning" with the attempts and its first failure's text.
std::string failure_annotation(const TestDescriptor& test, const TestOutcome& outcome,
                               std::string_view output);

// The console report, plus a failure_annotation for each failing or flaky test, written through
// `annotate` in the order the failures come: a CI runner shows only the first few of a step.
// Every operation goes to the console report first; an annotation's write error ends the
// operation as the console's would.
class AnnotatingReporter final : public ForwardingReporter {
 public:
  AnnotatingReporter(std::unique_ptr<Reporter> console, ReportWriter annotate,
                     AnnotationTiming timing);

  [[nodiscard]] std::error_code test_finished(const TestDescriptor& test,
                                              const TestOutcome& outcome,
                                              std::optional<std::chrono::nanoseconds> exec_time,
                                              std::string_view output,
                                              const RunSummary& summary) override;
  [[nodiscard]] std::error_code run_finished(const RunSummary& summary) override;
  [[nodiscard]] std::error_code run_stopped(const RunSummary& summary,
                                            const StoppedRun& stopped) override;

 private:
  std::error_code write_held();

  ReportWriter m_annotate;
  AnnotationTiming m_timing;
  // AtTheEnd: the annotations so far, in order.
  std::vector<std::string> m_held;
};

}  // namespace runner
