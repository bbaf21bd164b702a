/*
 * Drives JunitReporter through whole runs by hand and checks the XML it hands to its writer, for
 * both the console document and the report file. Small builders make descriptors and results. One
 * driver per document form calls the reporter in the scheduler's order, start, finish and then the
 * end of the run, and keeps the RunSummary counts that the suite's attributes are written from.
 * The text is then compared with an exact string or a golden file. Where XMLLINT_PROGRAM is
 * defined, it is also saved to disk, validated against a schema and read back through XPath.
 */
#include "runner/report/junit_reporter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.hpp"
#include "testing/golden_file.hpp"
#include "testing/read_file.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// A document in these tests must open with exactly this text, with no line feed between it and the
// testsuites tag.
constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Holds the document's one line feed, at the very end. The tests that look for the first line feed
// and expect it at size() - 1 rely on that.
constexpr std::string_view document_end = "<system-out/><system-err/></testsuite></testsuites>\n";

// Builds a descriptor with just the fields the console document needs. The line number and tags
// are left to at_line and to the test that sets them.
TestDescriptor named(std::string_view name, TestKind kind = TestKind::Integration) {
  TestDescriptor test;
  test.name = name;
  test.source_path = "tests/new_alarm_intake.cpp";
  test.kind = kind;
  return test;
}

// These three are built before every_outcome further down, which copies them. Objects in one
// source file are initialised from top to bottom, so keep that order.
const TestDescriptor message_file = named("message_file_body_accepted");
const TestDescriptor positional = named("positional_mangled_body_rejected");
const TestDescriptor stdin_body = named("stdin_body_accepted");

// The arguments of one test_finished call. An empty exec_time means no time was measured: the
// console then writes 0, and a report file takes the time from its own clock.
struct Result {
  TestDescriptor test;
  TestOutcome outcome;
  std::optional<std::chrono::nanoseconds> exec_time;
  std::string output;
};

// What the scheduler adds to the summary for a result of `outcome`.
void count(RunSummary& summary, const TestOutcome& outcome) {
  summary.total += 1;
  // Must be true for a time limit as well as for both kinds of failure, because summary.failed is
  // what the failures attribute shows.
  if (outcome.is_failure()) {
    summary.failed += 1;
  } else if (outcome.kind == OutcomeKind::Ignored) {
    summary.ignored += 1;
  } else {
    summary.passed += 1;
  }
}

// Drives a whole run and returns each write separately.
std::vector<std::string> run_report(const std::vector<Result>& results, bool show_output) {
  // Pieces are kept apart rather than appended, so a test can check how many times the reporter
  // wrote.
  std::vector<std::string> writes;
  JunitReporter report(
      [&](std::string_view text) {
        writes.emplace_back(text);
        return std::error_code{};
      },
      show_output);
  RunSummary summary;
  // An error_code converts to true when it holds an error, so EXPECT_FALSE here means that the
  // call succeeded.
  EXPECT_FALSE(report.run_started(results.size(), std::nullopt));
  for (const Result& result : results) {
    EXPECT_FALSE(report.test_started(result.test));
    EXPECT_FALSE(report.test_long_running(result.test));
    // The summary passed here does not yet count this result. The reporter ignores it at this
    // point and reads only the one given to run_finished.
    EXPECT_FALSE(report.test_finished(result.test, result.outcome, result.exec_time, result.output,
                                      summary));
    count(summary, result.outcome);
  }
  EXPECT_FALSE(report.run_finished(summary));
  return writes;
}

std::string joined(const std::vector<std::string>& writes) {
  std::string all;
  for (const std::string& piece : writes) {
    all += piece;
  }
  return all;
}

// The console's opening tags for a run without rounds: id and errors are 0, and there is a space
// before the closing bracket that a report file does not have. An ignored test counts in both
// tests and skipped, so one ignored test alone is suite_start(0, 1, 1).
std::string suite_start(int failures, int tests, int skipped) {
  return std::string(declaration) + "<testsuites>" +
         R"(<testsuite name="test" package="test" id="0" errors="0" failures=")" +
         std::to_string(failures) + R"(" tests=")" + std::to_string(tests) + R"(" skipped=")" +
         std::to_string(skipped) + R"(" >)";
}

#ifdef XMLLINT_PROGRAM
// The documents are kept in the build tree, one file per test and document, so a failure can be
// looked at afterwards and parallel test processes never share a file.
std::filesystem::path save_document(const std::string& label, const std::string& document) {
  const std::filesystem::path directory = JUNIT_DOCUMENT_DIR;
  std::filesystem::create_directories(directory);
  // current_test_info() is null outside a running test, so this helper may be called only from a
  // test body.
  const std::string test_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string file_name = test_name + "_" + label;
  // Labels are free text with blanks, so each character that is not a letter or digit becomes an
  // underscore: "no tests" in TestcaseElementsByOutcome gives
  // TestcaseElementsByOutcome_no_tests.xml. Two labels in one test must differ in more than
  // punctuation, or the later document replaces the earlier one.
  for (char& c : file_name) {
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  std::filesystem::path path = directory / (file_name + ".xml");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // xmllint opens it. Binary mode keeps the bytes as the reporter wrote them.
  std::ofstream(path, std::ios::binary) << document;
  return path;
}

// Runs through the shell, so callers put their own quotes around the paths in `arguments`. Both
// output streams go to `output`, which lets a failed check print xmllint's own message.
int run_xmllint(const std::string& arguments, const std::filesystem::path& output) {
  const std::string command =
      std::string(XMLLINT_PROGRAM) + " " + arguments + " >'" + output.string() + "' 2>&1";
  return std::system(command.c_str());  // NOLINT(concurrency-mt-unsafe): GoogleTest runs one test
}

// Parses and validates the document against the JUnit schema in testdata.
void expect_valid_junit(const std::string& label, const std::string& document) {
  const std::filesystem::path path = save_document(label, document);
  const std::filesystem::path log = path.string() + ".log";
  // --noout keeps xmllint from printing the document itself, so the log holds only its messages.
  const int status = run_xmllint(
      "--noout --schema '" TESTDATA_DIR "/junit-jenkins-xunit-10.xsd' '" + path.string() + "'",
      log);
  EXPECT_EQ(status, 0) << test_support::read_file(log);
}

// The string value of an XPath expression, as a real XML reader sees the document.
std::string xpath_string(const std::string& label, const std::string& document,
                         const std::string& expression) {
  const std::filesystem::path path = save_document(label, document);
  const std::filesystem::path result = path.string() + ".xpath";
  // The expression ends up inside single quotes in the shell command, so it must not contain a
  // single quote itself.
  const int status =
      run_xmllint("--xpath 'string(" + expression + ")' '" + path.string() + "'", result);
  EXPECT_EQ(status, 0) << test_support::read_file(result);
  std::string text = test_support::read_file(result);
  // Removes one line feed at most, so line feeds that belong to the value are still compared.
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();  // xmllint ends what it prints with a line feed of its own
  }
  return text;
}
#else
void expect_valid_junit(const std::string&, const std::string&) {}
#endif

// One test of each main outcome with show_output off: the ignored test appears only in the skipped
// count, the passed test loses its output, and the failed test keeps its own.
TEST(JunitReporter, RunOfThreeTests) {
  const std::vector<std::string> writes =
      run_report({{positional, TestOutcome::ignored(), std::nullopt, ""},
                  {stdin_body, TestOutcome::passed(), std::nullopt, "accepted\n"},
                  {message_file, TestOutcome::failed(), std::nullopt,
                   "tool exit status: 1\nstderr: \"NEW-ALARM-REJECTED\"\n"}},
                 false);

  // The whole document goes out in one piece when the run has finished, so a stopped run
  // leaves none, not a bare declaration.
  ASSERT_EQ(writes.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks that the document begins
  // with the declaration.
  EXPECT_EQ(writes[0].rfind(declaration, 0), 0u);
  const std::string document = joined(writes);
  EXPECT_EQ(document.find('\n'), document.size() - 1);
  test_support::expect_golden(TESTDATA_DIR "/junit_run.xml", document);
  expect_valid_junit("run", document);
}

TEST(JunitReporter, NamesByTestKind) {
  struct Row {
    const char* name;
    TestDescriptor test;
    JunitNames expected;
  };
  // A unit name splits at its last "::", so the module path stays whole in the class name. A
  // documentation name splits at its first " - " and both halves lose their outer blanks. The
  // fixed words root, documentation and unknown stand in where a name gives no class.
  const Row rows[] = {
      {"integration", named("stdin_body_accepted"), {"integration", "stdin_body_accepted"}},
      {"unit with module path",
       named("intake::body::trims_blanks", TestKind::Unit),
       {"intake::body", "trims_blanks"}},
      {"unit at the package root", named("trims_blanks", TestKind::Unit), {"root", "trims_blanks"}},
      {"documentation",
       named(" intake/body.md - Body (line 12) ", TestKind::Documentation),
       {"intake/body.md", "Body (line 12)"}},
      {"documentation without separator",
       named(" README.md ", TestKind::Documentation),
       {"documentation", "README.md"}},
      {"unspecified", named("a::b", TestKind::Unspecified), {"unknown", "a::b"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(junit_names(row.test), row.expected);
  }
}

TEST(JunitReporter, TestcaseElementsByOutcome) {
  struct Row {
    const char* name;
    std::vector<Result> results;
    bool show_output;
    std::string expected;
  };
  const std::string stdin_case = R"(<testcase classname="integration" name="stdin_body_accepted")";
  const std::string message_case =
      R"(<testcase classname="integration" name="message_file_body_accepted")";
  // No execution time gives time="0", 1500ms gives 1.5 and 12ms gives 0.012. The output "out\n"
  // becomes a CDATA section, the reference &#xA; and an empty section, since a reference is not
  // read as one inside CDATA and a raw line feed would break the one-line document. An opening
  // "<?" is divided between two sections.
  const Row rows[] = {
      {"no tests", {}, false, suite_start(0, 0, 0) + std::string(document_end)},
      {"passed output hidden",
       {{stdin_body, TestOutcome::passed(), std::nullopt, "out\n"},
        {message_file, TestOutcome::passed(), std::nullopt, ""}},
       false,
       suite_start(0, 2, 0) + stdin_case + R"( time="0"/>)" + message_case + R"( time="0"/>)" +
           std::string(document_end)},
      {"passed output shown",
       {{stdin_body, TestOutcome::passed(), 1500ms, "out\n"},
        {message_file, TestOutcome::passed(), 2s, ""}},
       true,
       suite_start(0, 2, 0) + stdin_case +
           R"( time="1.5"><system-out><![CDATA[out]]>&#xA;<![CDATA[]]></system-out></testcase>)" +
           message_case + R"( time="2"/>)" + std::string(document_end)},
      {"ignored adds no element",
       {{stdin_body, TestOutcome::ignored(), std::nullopt, ""}},
       false,
       suite_start(0, 1, 1) + std::string(document_end)},
      {"failed without output",
       {{message_file, TestOutcome::failed(), std::nullopt, ""}},
       false,
       suite_start(1, 1, 0) + message_case + R"( time="0"><failure type="assert"/></testcase>)" +
           std::string(document_end)},
      {"failed with message",
       {{message_file, TestOutcome::failed_with("status 2 <> 0 & \"wanted\"\nnot this"), 12ms,
         "tool said: <?huh?>"}},
       false,
       suite_start(1, 1, 0) + message_case + R"( time="0.012">)" +
           R"(<failure message="status 2 &lt;&gt; 0 &amp; &quot;wanted&quot;&#xA;not this" )" +
           R"(type="assert"/><system-out><![CDATA[tool said: <]]><![CDATA[?huh?>]]>)" +
           R"(</system-out></testcase>)" + std::string(document_end)},
      {"time limit drops the output",
       {{message_file, TestOutcome::time_limit_exceeded(), 61250ms, "still going\n"}},
       true,
       suite_start(1, 1, 0) + message_case +
           R"( time="61.25"><failure type="timeout"/></testcase>)" + std::string(document_end)},
  };
  // The row's name also labels the saved file, so every row leaves its own document in the build
  // tree.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string document = joined(run_report(row.results, row.show_output));
    EXPECT_EQ(document, row.expected);
    expect_valid_junit(row.name, document);
  }
}

// Names, messages and output that would break a naive document: every byte value, invalid
// UTF-8, section ends, processing-instruction openers, quotes, ampersands and line ends.
TEST(JunitReporter, HostileTextStaysWellFormed) {
  std::string every_byte;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    every_byte.push_back(static_cast<char>(byte));
  }
  const std::string name = "a \"b\" & 'c' <d>\n\te\r ]]> <? \x01\xFF";
  // The bytes EF BF BE are U+FFFE: valid UTF-8, so repair leaves them, but not a character XML
  // allows.
  const std::string message = "m\r\n]]><?xml & \"\x7f\xEF\xBF\xBE" + every_byte;
  // C3 followed by a bracket is a two-byte sequence cut short. The closing "]]" puts brackets
  // right against the end of the last CDATA section.
  const std::string output = "<![CDATA[\n]]>]]]>\r\n<?x?>\n\n\xC3(" + every_byte + "]]";
  TestDescriptor test = named(name);

  const std::string document =
      joined(run_report({{test, TestOutcome::failed_with(message), std::nullopt, output},
                         {test, TestOutcome::passed(), std::nullopt, every_byte}},
                        true));
  EXPECT_EQ(document.find('\n'), document.size() - 1);
  // An XML reader turns a raw carriage return into a line feed, so one must be written as a
  // reference to reach the reader unchanged.
  EXPECT_EQ(document.find('\r'), std::string::npos);
  expect_valid_junit("hostile", document);

#ifdef XMLLINT_PROGRAM
  // What a reader gets back: the repaired text, with the characters XML cannot carry replaced.
  const auto as_read = [](const std::string& text) {
    std::string expected;
    // Repair comes first, since the replacements below work on valid UTF-8. Tab, line feed and
    // carriage return are the only characters below 0x20 that XML 1.0 allows, so the others become
    // U+FFFD.
    for (const char c : platform::repair_utf8(text)) {
      const auto byte = static_cast<unsigned char>(c);
      expected +=
          byte < 0x20 && c != '\t' && c != '\n' && c != '\r' ? "\xEF\xBF\xBD"s : std::string(1, c);
    }
    // Both sequences are three bytes long and the replacement never matches the search, so each
    // pass removes one occurrence and the loop ends.
    for (std::size_t at = expected.find("\xEF\xBF\xBE"); at != std::string::npos;
         at = expected.find("\xEF\xBF\xBE")) {
      expected.replace(at, 3, "\xEF\xBF\xBD");
    }
    for (std::size_t at = expected.find("\xEF\xBF\xBF"); at != std::string::npos;
         at = expected.find("\xEF\xBF\xBF")) {
      expected.replace(at, 3, "\xEF\xBF\xBD");
    }
    return expected;
  };
  // Neither result is ignored, so testcase 1 is the failed one and testcase 2 the passed one,
  // whose output is there because show_output is true.
  EXPECT_EQ(xpath_string("hostile", document, "//testcase[1]/@name"), as_read(name));
  EXPECT_EQ(xpath_string("hostile", document, "//testcase[1]/failure/@message"), as_read(message));
  EXPECT_EQ(xpath_string("hostile", document, "//testcase[1]/system-out"), as_read(output));
  EXPECT_EQ(xpath_string("hostile", document, "//testcase[2]/system-out"), as_read(every_byte));
#endif
}

// A report file's facts that never change: a fixed host and start, and a steady clock that
// moves a quarter second at each reading.
JunitFileFacts fixed_facts() {
  // The count is shared through a pointer so that copies of the std::function go on from the same
  // value. Readings are 250ms, 500ms, 750ms and so on, so a test whose start and finish are
  // consecutive readings lasts 250ms.
  auto ticks = std::make_shared<int>(0);
  return {"ci-runner-7 & <co>", [] { return std::chrono::system_clock::time_point{1781623063s}; },
          [ticks] { return std::chrono::steady_clock::time_point{250ms * ++*ticks}; }};
}

TestDescriptor at_line(TestDescriptor test, std::uint32_t line) {
  // The descriptor is taken by value, so the shared constants above keep their own line.
  test.start_line = line;
  return test;
}

// Drives a report file through a run; with `running`, the run is stopped with those tests still
// running instead of finishing.
std::string run_file_report(const std::vector<Result>& results,
                            const std::vector<TestDescriptor>& running = {}) {
  std::string document;
  JunitReporter report(
      [&](std::string_view text) {
        document += text;
        return std::error_code{};
      },
      fixed_facts());
  RunSummary summary;
  EXPECT_FALSE(report.run_started(results.size() + running.size(), std::nullopt));
  // These start first and never finish, so their start times are still held by the reporter when
  // the run stops.
  for (const TestDescriptor& test : running) {
    EXPECT_FALSE(report.test_started(test));
  }
  for (const Result& result : results) {
    EXPECT_FALSE(report.test_started(result.test));
    EXPECT_FALSE(report.test_finished(result.test, result.outcome, result.exec_time, result.output,
                                      summary));
    count(summary, result.outcome);
  }
  // A report file writes the suite's time attribute only when elapsed is set.
  summary.elapsed = 4321ms;
  if (running.empty()) {
    EXPECT_FALSE(report.run_finished(summary));
  } else {
    // Keeps the summary consistent, but the tests attribute of a stopped run does not come from
    // it: the reporter adds the finished results to the running tests.
    summary.total += running.size();
    EXPECT_FALSE(report.run_stopped(summary, {2, "SIGINT", running}));
  }
  return document;
}

// The per-test file and line that CI tools read, and a tagged test's properties, are what the
// schema does not list.
std::string without_file_and_line(const std::string& document) {
  // Quotes inside attribute values are escaped, so [^"]* stops at the end of the path. The lazy
  // .*? ends at the nearest closing tag, so the test cases between two tagged tests are not
  // removed with them.
  return std::regex_replace(
      std::regex_replace(document, std::regex(R"re( file="[^"]*" line="[0-9]+")re"), ""),
      std::regex("<properties>.*?</properties>"), "");
}

// Mixes results with and without an execution time. The untimed passed and failed tests get 250ms
// from the fixed clock, and the ignored one stays at zero because the reporter does not time it.
const std::vector<Result> every_outcome = {
    {at_line(positional, 40), TestOutcome::ignored(), std::nullopt, ""},
    {at_line(stdin_body, 12), TestOutcome::passed(), std::nullopt, "accepted\n"},
    {at_line(named("quiet"), 7), TestOutcome::passed(), 1500ms, ""},
    {at_line(message_file, 25), TestOutcome::failed(), std::nullopt,
     "thread 'message_file_body_accepted' panicked at tests/new_alarm_intake.cpp:31:5:\n"
     "tool exit status: 1\n"},
    {at_line(named("wants_abort"), 51), TestOutcome::failed_with("no abort & \"none\""), 2ms,
     "ran <fine>\n"},
    {at_line(named("slow"), 60), TestOutcome::time_limit_exceeded(), 61250ms, "still going\n"},
};

// Every outcome in the file's form; the console's document of the same run stays as it was.
TEST(JunitReporter, ReportFileCarriesWhatCiToolsRead) {
  TestDescriptor ignored_with_reason = at_line(named("not_yet"), 44);
  // The quotes check the escaping of the reason in the skipped element's message attribute.
  ignored_with_reason.ignore_message = "waits for the \"new\" tool";
  std::vector<Result> results = every_outcome;
  results.push_back({ignored_with_reason, TestOutcome::ignored(), std::nullopt, ""});
  // Run again: passed on its second attempt, or failed both.
  TestOutcome flaky = TestOutcome::passed();
  // The final outcome is a pass, so this attempt becomes a flakyFailure. Its body is the attempt's
  // output followed by the message as a note: "run 1", then "note: first <try>".
  flaky.failed_attempts = {{OutcomeKind::FailedWithMessage, "first <try>", 4ms, "run 1\n"}};
  results.push_back({at_line(named("flaky"), 90), flaky, 5ms, "run 2\n"});
  TestOutcome spent = TestOutcome::time_limit_exceeded();
  // The final outcome is not a pass, so this becomes a rerunFailure. Its type comes from the
  // attempt, assert, and not from the time limit that ended the last one; a plain Failed attempt
  // has no message attribute.
  spent.failed_attempts = {{OutcomeKind::Failed, "", 4ms, "run 1\n"}};
  results.push_back({at_line(named("spent"), 95), spent, 5ms, ""});
  // Tags, as properties of the test case.
  constexpr std::array<std::string_view, 2> tags{"slow", "a&b"};
  TestDescriptor tagged = at_line(named("tagged"), 99);
  tagged.tags.items = tags;
  results.push_back({tagged, TestOutcome::passed(), 1ms, ""});
  const std::string document = run_file_report(results);
  test_support::expect_golden(TESTDATA_DIR "/junit_file_run.xml", document);
  // The golden file holds the full document; only the copy given to the schema check has the extra
  // parts removed.
  expect_valid_junit("file", without_file_and_line(document));
}

// A stopped run: what finished, then each running test as an error, in start order.
TEST(JunitReporter, StoppedReportFileNamesTheRunningTests) {
  // The two hanging tests start at readings 250ms and 500ms and the finished one at 750ms. Its
  // given 3ms saves a reading, so the stop reads 1000ms and the hanging tests show 750ms and
  // 500ms. The suite counts 3 tests and 2 errors.
  const std::string document =
      run_file_report({{at_line(stdin_body, 12), TestOutcome::passed(), 3ms, ""}},
                      {at_line(named("hangs_first"), 70), at_line(named("hangs_second"), 80)});
  test_support::expect_golden(TESTDATA_DIR "/junit_file_stopped.xml", document);
  expect_valid_junit("stopped", without_file_and_line(document));
}

// The console document ignores a stop: a run that did not finish writes nothing there.
TEST(JunitReporter, ConsoleWritesNothingForAStoppedRun) {
  std::string document;
  JunitReporter report(
      [&](std::string_view text) {
        document += text;
        return std::error_code{};
      },
      true);
  EXPECT_FALSE(report.run_started(1, std::nullopt));
  EXPECT_FALSE(report.test_started(stdin_body));
  // Success is expected although nothing is written: without file facts the reporter returns
  // before it calls the writer.
  EXPECT_FALSE(report.run_stopped({}, {2, "SIGINT", {stdin_body}}));
  EXPECT_EQ(document, "");
}

TEST(JunitReporter, StopsAtAFailedWrite) {
  const std::error_code broken_pipe = std::make_error_code(std::errc::broken_pipe);
  // This writer fails on every call, so the result of each step shows whether that step wrote
  // anything.
  JunitReporter report([&](std::string_view) { return broken_pipe; }, false);
  // Starting a run writes nothing, so the failing writer is not noticed until run_finished, which
  // passes its error on unchanged.
  EXPECT_EQ(report.run_started(0, std::nullopt), std::error_code());
  EXPECT_EQ(report.run_finished({}), broken_pipe);
}

}  // namespace
}  // namespace runner
