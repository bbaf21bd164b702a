/*
 * Checks the text of single annotations first, then their place among the console's lines. For the
 * text, failure_annotation is called directly with outcomes of different kinds and the whole
 * command is compared. For the place, the console reporter and the annotations write to one shared
 * string, so that a single comparison proves both the contents and the order.
 */
#include "runner/report/annotating_reporter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runner/report/json_reporter.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;

// Sets the three fields that show up in an annotation; the others keep their defaults.
TestDescriptor at(std::string_view name, std::string_view path, std::uint32_t line) {
  TestDescriptor test;
  test.name = name;
  test.source_path = path;
  test.start_line = line;
  return test;
}

TEST(FailureAnnotation, TextByOutcome) {
  const TestDescriptor test = at("fails", "tests\\win\\a.cpp", 19);
  // The path is given with backslashes and is expected with '/', so each row checks that
  // conversion too.
  const std::string head = "::error file=tests/win/a.cpp,line=19,title=fails::";
  // 5000 + 2 + 4095 makes 9097 bytes, so the last 4096 begin at index 5001, on the second byte of
  // the two-byte character C3 A9. That byte has to be skipped, which leaves the 4095 letters y.
  const std::string long_output = std::string(5000, 'x') + "\xC3\xA9" + std::string(4095, 'y');
  struct Row {
    const char* name;
    TestOutcome outcome;
    std::string output;
    std::string message;
  };
  // Line breaks within the text are expected as %0A, because a workflow command takes up one line.
  // Output of blanks alone must count as no output and give "test failed". The rows with a message
  // or a time limit also carry output, to show that it is ignored there.
  const Row rows[] = {
      {"abort report from the output, blank end trimmed", TestOutcome::failed(),
       "about to fail\n\nthread 'fails' panicked at a.cpp:21:3:\nbad\n\n",
       "about to fail%0A%0Athread 'fails' panicked at a.cpp:21:3:%0Abad"},
      {"no output", TestOutcome::failed(), "", "test failed"},
      {"blank output", TestOutcome::failed(), "\n \n", "test failed"},
      {"the outcome's message wins over the output", TestOutcome::failed_with("no abort"),
       "noise\n", "no abort"},
      {"time limit", TestOutcome::time_limit_exceeded(), "still going\n", "time limit exceeded"},
      // The last 4 KiB, starting after the cut character rather than inside it.
      {"long output keeps its end", TestOutcome::failed(), long_output, std::string(4095, 'y')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(failure_annotation(test, row.outcome, row.output), head + row.message + "\n");
  }
}

// Passed on a retry: a warning naming the attempts and what the first failure said.
TEST(FailureAnnotation, FlakyTestIsAWarning) {
  const TestDescriptor test = at("flakes", "e2e/flaky.cpp", 43);
  TestOutcome outcome = TestOutcome::passed();
  // Two failed attempts and the pass make three. The expected text is from the first failure,
  // neither the time limit of the second nor the final "run 3". Its comma stays as it is, since it
  // stands in the message.
  outcome.failed_attempts = {{OutcomeKind::Failed, "", std::nullopt, "run 1\nfailed, once\n"},
                             {OutcomeKind::TimeLimitExceeded, "", std::nullopt, ""}};
  EXPECT_EQ(failure_annotation(test, outcome, "run 3\n"),
            "::warning file=e2e/flaky.cpp,line=43,title=flakes::passed on attempt 3 after "
            "failing: run 1%0Afailed, once\n");
}

// The console's lines and the annotations on one stream, as a CI runner reads them.
struct Stream {
  std::string text;
  ReportWriter writer() {
    // The writer keeps a pointer to this Stream, so the Stream must outlive it and must not be
    // moved.
    return [this](std::string_view piece) {
      text += piece;
      return std::error_code{};
    };
  }
};

TEST(AnnotatingReporter, AnnotationsFollowTheConsoleLineOrItsEnd) {
  const TestDescriptor passes = at("passes", "a.cpp", 3);
  const TestDescriptor first = at("first", "a.cpp", 5);
  const TestDescriptor second = at("second", "b.cpp", 9);
  const std::string events = "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3 }\n";
  const std::string first_failed =
      "{ \"type\": \"test\", \"name\": \"first\", \"event\": \"failed\", \"message\": \"one\" }\n";
  const std::string second_failed =
      "{ \"type\": \"test\", \"name\": \"second\", \"event\": \"failed\", \"message\": \"two\" }\n";
  const std::string passed = "{ \"type\": \"test\", \"name\": \"passes\", \"event\": \"ok\" }\n";
  const std::string first_note = "::error file=a.cpp,line=5,title=first::one\n";
  const std::string second_note = "::error file=b.cpp,line=9,title=second::two\n";
  const std::string suite_end =
      "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 2, \"ignored\": 0, "
      "\"measured\": 0, \"filtered_out\": 0 }\n";
  struct Row {
    const char* name;
    AnnotationTiming timing;
    bool stopped;
    std::string expected;
  };
  // Between the two failures lies a passing test, which must add no annotation. A stopped run gets
  // no closing suite line from the JSON reporter, so there the held annotations directly follow
  // the last result.
  const Row rows[] = {
      {"at each failure", AnnotationTiming::AtEachFailure, false,
       events + first_failed + first_note + passed + second_failed + second_note + suite_end},
      {"at the end", AnnotationTiming::AtTheEnd, false,
       events + first_failed + passed + second_failed + suite_end + first_note + second_note},
      {"at the end of a stopped run", AnnotationTiming::AtTheEnd, true,
       events + first_failed + passed + second_failed + first_note + second_note},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Declared before the reporter, and so destroyed after it, because both writers point into it.
    Stream stream;
    // The JSON reporter serves as the console because it ends each result with a line break, which
    // makes the expected text easy to put together.
    AnnotatingReporter report(std::make_unique<JsonReporter>(stream.writer(), false),
                              stream.writer(), row.timing);
    RunSummary summary;
    EXPECT_FALSE(report.run_started(3, std::nullopt));
    EXPECT_FALSE(report.test_finished(first, TestOutcome::failed_with("one"), {}, "", summary));
    EXPECT_FALSE(report.test_finished(passes, TestOutcome::passed(), {}, "", summary));
    EXPECT_FALSE(report.test_finished(second, TestOutcome::failed_with("two"), {}, "", summary));
    // Set just before the end, as the closing suite line is the one that prints these counts.
    summary.passed = 1;
    summary.failed = 2;
    if (row.stopped) {
      EXPECT_FALSE(report.run_stopped(summary, {2, "SIGINT", {}}));
    } else {
      EXPECT_FALSE(report.run_finished(summary));
    }
    EXPECT_EQ(stream.text, row.expected);
  }
}

}  // namespace
}  // namespace runner
