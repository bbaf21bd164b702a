/*
 * Runs the pretty and terse reporters over hand-made results and compares the text they print with
 * golden files or literal strings. Tests that replay a run go through drive, which calls the
 * reporter in the order of a real run and keeps the RunSummary itself, so no test is executed and
 * no clock is read. The reporter owns its RecordingOutput, which appends to a string owned by the
 * test; that string is declared first and so outlives the reporter. The remaining tests call the
 * listing operations, run_finished and fixed_seconds directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/report/pretty_reporter.hpp"
#include "runner/report/terse_reporter.hpp"
#include "testing/golden_file.hpp"

namespace runner {
namespace {

// Records text, and colour requests as <N> ... </> so coloured runs can be compared as text.
class RecordingOutput : public terminal::ConsoleOutput {
 public:
  explicit RecordingOutput(std::string& into) : m_into(into) {}
  std::error_code write(std::string_view text) override {
    m_into += text;
    return {};
  }
  std::error_code set_foreground(int colour) override {
    // Colour 2 around "ok" is recorded as "<2>ok</>", so a missing or misplaced reset shows up as
    // a text difference.
    m_into.append("<").append(std::to_string(colour)).append(">");
    return {};
  }
  std::error_code reset() override {
    m_into += "</>";
    return {};
  }

 private:
  // Held by reference because the reporter takes ownership of this object: the test reads the text
  // through its own string and needs no pointer back to the output.
  std::string& m_into;
};

// Fails every write after the first `allowed` ones.
class FailingOutput : public terminal::ConsoleOutput {
 public:
  explicit FailingOutput(int allowed) : m_allowed(allowed) {}
  std::error_code write(std::string_view) override {
    // The count is tested before it is lowered: with `allowed` 1 the first write sees 1 and
    // succeeds, the second sees 0 and fails, and later ones see negative values and fail too.
    return m_allowed-- > 0 ? std::error_code() : std::make_error_code(std::errc::io_error);
  }
  std::error_code set_foreground(int) override { return {}; }
  std::error_code reset() override { return {}; }

 private:
  int m_allowed;
};

TestDescriptor named(std::string_view name) {
  TestDescriptor test;
  test.name = name;
  test.kind = TestKind::Integration;
  return test;
}

struct Result {
  TestDescriptor test;
  TestOutcome outcome;
  std::string output;
  std::optional<std::chrono::nanoseconds> exec_time;
};

// Drives a report through a whole run the way the scheduler does: started in `results` order
// (after all starts when multi-threaded), finished in the same order, the summary kept here.
void drive(Reporter& reporter, const std::vector<Result>& results, bool multi_threaded,
           std::optional<std::uint64_t> seed = std::nullopt, std::size_t filtered_out = 0) {
  // The summary grows as results come in, and test_finished receives it before the result at hand
  // is counted: for the first test the counts of passed, failed and ignored are still zero.
  RunSummary summary;
  summary.total = results.size();
  summary.filtered_out = filtered_out;
  // A std::error_code converts to true when it holds an error, so ASSERT_FALSE means success. The
  // ASSERT macros return from the enclosing function, which must therefore be void; they end drive
  // but not the test that called it.
  ASSERT_FALSE(reporter.run_started(results.size(), seed));
  if (multi_threaded) {
    for (const Result& r : results) {
      ASSERT_FALSE(reporter.test_started(r.test));
    }
  }
  for (const Result& r : results) {
    if (!multi_threaded) {
      ASSERT_FALSE(reporter.test_started(r.test));
    }
    ASSERT_FALSE(reporter.test_finished(r.test, r.outcome, r.exec_time, r.output, summary));
    switch (r.outcome.kind) {
      case OutcomeKind::Passed:
        ++summary.passed;
        summary.successes.emplace_back(r.test, r.output);
        break;
      case OutcomeKind::Failed:
        ++summary.failed;
        summary.failures.emplace_back(r.test, r.output);
        break;
      case OutcomeKind::FailedWithMessage:
        ++summary.failed;
        // The message follows the captured output directly. With empty output and the message
        // "test did not panic as expected", the stored text is "note: test did not panic as
        // expected".
        summary.failures.emplace_back(r.test, r.output + "note: " + r.outcome.message);
        break;
      case OutcomeKind::TimeLimitExceeded:
        ++summary.failed;
        // Counted in `failed` like other failures but kept in a list of its own, so a run can have
        // one failure and an empty `failures` list.
        summary.time_limit_failures.emplace_back(r.test, r.output);
        break;
      case OutcomeKind::Ignored:
        ++summary.ignored;
        summary.ignored_tests.emplace_back(r.test, r.output);
        break;
    }
  }
  // A fixed duration keeps the expected texts stable: 523 ms is printed as "0.52s".
  summary.elapsed = std::chrono::milliseconds(523);
  ASSERT_EQ(reporter.run_finished(summary), std::error_code());
}

// Starts with a newline, so an empty line is expected between the heading of the captured output
// and the panic text.
const std::string failure_output =
    "\nthread 'message_file_body_accepted' (77) panicked at tests/new_alarm_intake.cpp:90:5:\n"
    "tool rejected the body\n";

std::vector<Result> worked_example() {
  return {
      {named("positional_mangled_body_rejected"), TestOutcome::ignored(), "", std::nullopt},
      {named("stdin_body_accepted"), TestOutcome::passed(), "chatter\n", std::nullopt},
      {named("message_file_body_accepted"), TestOutcome::failed(), failure_output, std::nullopt},
  };
}

TEST(ConsoleReport, WorkedExampleInBothForms) {
  struct Row {
    const char* golden;
    bool terse;
  };
  // Both forms replay the same three results, one for each of ignored, passed and failed, so the
  // two golden files differ only by the form of the report.
  for (const Row row :
       {Row{"console_pretty_multi.txt", false}, Row{"console_terse_multi.txt", true}}) {
    SCOPED_TRACE(row.golden);
    std::string text;
    auto output = std::make_unique<RecordingOutput>(text);
    std::unique_ptr<Reporter> reporter;
    if (row.terse) {
      reporter = std::make_unique<TerseReporter>(std::move(output), false, true, false);
    } else {
      reporter =
          std::make_unique<PrettyReporter>(std::move(output), false, true, std::nullopt, false);
    }
    // The multi_threaded argument agrees with the second flag given to the reporter's constructor,
    // here and in the other tests that call drive; change the two together.
    drive(*reporter, worked_example(), true);
    test_support::expect_golden(std::string(TESTDATA_DIR) + "/" + row.golden, text);
  }
}

TEST(ConsoleReport, SingleThreadedShuffledWithShowOutputAndColour) {
  std::string text;
  PrettyReporter reporter(std::make_unique<RecordingOutput>(text), true, false, std::nullopt, true);
  TestDescriptor with_reason = named("later");
  with_reason.ignore = true;
  with_reason.ignore_message = "needs a network";
  TestDescriptor expects_abort = named("must_abort");
  expects_abort.expectation.kind = AbortExpectation::Kind::Expected;
  // The byte 0xff never occurs in valid UTF-8, so the first output gives the repair something to
  // replace. "b_passes" finishes before "a_passes_quietly", which tells completion order from name
  // order, and the latter has no output to show. The last arguments are the shuffle seed 42 and 2
  // tests filtered out.
  drive(reporter,
        {
            {named("b_passes"), TestOutcome::passed(), "bad \xff byte\n", std::nullopt},
            {with_reason, TestOutcome::ignored(), "", std::nullopt},
            {expects_abort, TestOutcome::failed_with("test did not panic as expected"), "",
             std::nullopt},
            {named("a_passes_quietly"), TestOutcome::passed(), "", std::nullopt},
        },
        false, 42, 2);
  test_support::expect_golden(TESTDATA_DIR "/console_pretty_single_colour.txt", text);
}

TEST(ConsoleReport, PrettyTimeSuffixColouredByLimits) {
  std::string text;
  PrettyReporter reporter(std::make_unique<RecordingOutput>(text), true, true, TimingSettings{},
                          false);
  using std::chrono::milliseconds;
  // The outcome is taken from the row and not worked out from the time, so each duration has to be
  // paired by hand with the outcome it should appear with.
  drive(reporter,
        {
            {named("fast"), TestOutcome::passed(), "", milliseconds(12)},
            {named("warned"), TestOutcome::passed(), "", milliseconds(600)},
            {named("critical"), TestOutcome::failed(), "", milliseconds(61250)},
            {named("over_limit"), TestOutcome::time_limit_exceeded(), "late\n", milliseconds(1000)},
            {named("skipped"), TestOutcome::ignored(), "", std::nullopt},
        },
        true);
  test_support::expect_golden(TESTDATA_DIR "/console_pretty_times.txt", text);
}

TEST(ConsoleReport, TerseWrapsAfter87AndClosesLinesBeforeFailures) {
  // Going by the 87 in the test's name, 89 passes fill one line and leave two marks on the next.
  // The first failure then arrives on an open line, and the second right after a failure, where no
  // line is open.
  std::vector<Result> results(89, {named("pass"), TestOutcome::passed(), "", std::nullopt});
  results.push_back({named("fails_mid_line"), TestOutcome::failed(), "", std::nullopt});
  results.push_back({named("fails_at_line_start"), TestOutcome::failed(), "", std::nullopt});
  results.push_back({named("slow"), TestOutcome::time_limit_exceeded(), "", std::nullopt});
  results.push_back({named("skipped"), TestOutcome::ignored(), "", std::nullopt});
  std::string text;
  TerseReporter reporter(std::make_unique<RecordingOutput>(text), false, true, false);
  drive(reporter, results, true);
  test_support::expect_golden(TESTDATA_DIR "/console_terse_wrap.txt", text);
}

TEST(ConsoleReport, TerseSmallRuns) {
  TestDescriptor with_reason = named("only_one");
  with_reason.ignore = true;
  with_reason.ignore_message = "not today";
  struct Row {
    const char* name;
    std::vector<Result> results;
    std::string expected;
  };
  // The newline that ends the row of marks is the one summary_line writes first: "..." is followed
  // by "\ntest result: ". In the last row the output "x" is not expected, because a time-limit
  // failure is not in `failures`; the section is empty and its heading still appears twice.
  const Row rows[] = {
      {"all pass",
       {{named("a"), TestOutcome::passed(), "", std::nullopt},
        {named("b"), TestOutcome::passed(), "", std::nullopt},
        {named("c"), TestOutcome::passed(), "", std::nullopt}},
       "\nrunning 3 tests\n...\ntest result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 "
       "filtered out; finished in 0.52s\n\n"},
      {"nothing selected",
       {},
       "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 0 "
       "filtered out; finished in 0.52s\n\n"},
      {"one ignored with a reason",
       {{with_reason, TestOutcome::ignored(), "", std::nullopt}},
       "\nrunning 1 test\ni\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 "
       "filtered out; finished in 0.52s\n\ntest: only_one, ignore_message: not today\n\n"},
      {"only a time-limit failure",
       {{named("slow"), TestOutcome::time_limit_exceeded(), "x", std::nullopt}},
       "\nrunning 1 test\nslow --- FAILED\n\nfailures:\n\nfailures:\n\ntest result: FAILED. 0 "
       "passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.52s\n\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text;
    TerseReporter reporter(std::make_unique<RecordingOutput>(text), false, false, false);
    drive(reporter, row.results, false);
    EXPECT_EQ(text, row.expected);
  }
}

TEST(ConsoleReport, Listings) {
  TestDescriptor first = named("alpha");
  TestDescriptor second = named("beta");
  struct Row {
    const char* name;
    bool terse;
    bool empty;
    std::string expected;
  };
  // The words "test" and "benchmark" come from the argument of test_listed, since named gives both
  // descriptors the same kind. The terse form prints no counts, so an empty listing leaves no text
  // at all.
  const Row rows[] = {
      {"pretty", false, false, "alpha: test\nbeta: benchmark\n\n1 test, 1 benchmark\n"},
      {"pretty, nothing listed", false, true, "0 tests, 0 benchmarks\n"},
      {"terse", true, false, "alpha: test\nbeta: benchmark\n"},
      {"terse, nothing listed", true, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text;
    std::unique_ptr<Reporter> reporter;
    if (row.terse) {
      reporter = std::make_unique<TerseReporter>(std::make_unique<RecordingOutput>(text), false,
                                                 false, false);
    } else {
      reporter = std::make_unique<PrettyReporter>(std::make_unique<RecordingOutput>(text), false,
                                                  false, std::nullopt, false);
    }
    ASSERT_FALSE(reporter->listing_started());
    ListingCounts counts;
    if (!row.empty) {
      ASSERT_FALSE(reporter->test_listed(first, "test"));
      ASSERT_FALSE(reporter->test_listed(second, "benchmark"));
      counts = {1, 1, 0};
    }
    ASSERT_FALSE(reporter->listing_finished(counts));
    EXPECT_EQ(text, row.expected);
  }
}

TEST(ConsoleReport, AWriteErrorStopsTheOperation) {
  // One write is let through, so the error arises with part of the report already out and has to
  // travel back through run_finished.
  PrettyReporter reporter(std::make_unique<FailingOutput>(1), false, false, std::nullopt, false);
  RunSummary summary;
  summary.failed = 1;
  summary.failures.emplace_back(named("x"), "out");
  EXPECT_EQ(reporter.run_finished(summary), std::make_error_code(std::errc::io_error));
}

TEST(ConsoleReport, FixedSecondsRoundsToTheLastDigit) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(fixed_seconds(std::chrono::milliseconds(12), 3), "0.012");
  EXPECT_EQ(fixed_seconds(std::chrono::milliseconds(61250), 3), "61.250");
  EXPECT_EQ(fixed_seconds(std::chrono::milliseconds(523), 2), "0.52");
  // 1.995 s is 199.5 hundredths; the half rounds up to 200 and carries into the whole seconds. The
  // next row lies one nanosecond below half a millisecond and rounds down to zero.
  EXPECT_EQ(fixed_seconds(nanoseconds(1'995'000'000), 2), "2.00");
  EXPECT_EQ(fixed_seconds(nanoseconds(499'999), 3), "0.000");
  EXPECT_EQ(fixed_seconds(nanoseconds(0), 2), "0.00");
}

}  // namespace
}  // namespace runner
