/*
 * Checks the JSON lines by giving a JsonReporter a writer that records what it is handed, driving
 * its operations directly and comparing the recorded text with golden files or literals. The
 * shared descriptors below supply the names and positions seen in those texts. expect_json_lines
 * checks the form of the recorded writes, and with HAVE_JSON_READER also parses them. The last
 * test uses a failing writer instead, to see the error come back. No real test run is involved, so
 * outcomes, times and counts are all set by hand.
 */
#include "runner/report/json_reporter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef HAVE_JSON_READER
#include <nlohmann/json.hpp>

#include "platform/utf8.hpp"
#include "testing/golden_file.hpp"
#include "testing/read_file.hpp"
#include "testing/recorded_writes.hpp"
#endif

namespace runner {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr std::string_view source_path = "tests/new_alarm_intake.cpp";

// The end line is set to the start line, so each descriptor spans part of a single line, such as
// 42, columns 4 to 23.
TestDescriptor integration_test(std::string_view name, std::uint32_t line, std::uint32_t col,
                                std::uint32_t end_col) {
  TestDescriptor test;
  test.name = name;
  test.source_path = source_path;
  test.start_line = line;
  test.start_col = col;
  test.end_line = line;
  test.end_col = end_col;
  test.kind = TestKind::Integration;
  return test;
}

// These names and positions are repeated in the expected texts, so a change here must be made
// there too.
const TestDescriptor message_file = integration_test("message_file_body_accepted", 67, 4, 30);
const TestDescriptor positional = integration_test("positional_mangled_body_rejected", 98, 4, 36);
const TestDescriptor stdin_body = integration_test("stdin_body_accepted", 42, 4, 23);

// Every write is exactly one complete line that a JSON reader accepts as an object.
void expect_json_lines(const test_support::RecordedWrites& recorded) {
  for (const std::string& line : recorded.writes) {
    SCOPED_TRACE(line);
    // This must come before the next check: for an empty line both find() and size() - 1 give the
    // largest size_t, and the comparison would pass.
    ASSERT_FALSE(line.empty());
    // find() gives the first line feed, so equality means there is exactly one and it ends the
    // line; those inside output or messages must have been escaped.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.find('\r'), std::string::npos);
#ifdef HAVE_JSON_READER
    // The last argument turns exceptions off: malformed text gives a discarded value, which fails
    // the check below with the line in the trace.
    const auto parsed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_TRUE(parsed.is_object());
#endif
  }
}

TEST(JsonReporter, RunOfThreeTests) {
  test_support::RecordedWrites recorded;
  JsonReporter report(recorded.writer(), false);
  RunSummary summary;
  // The quotes and line feeds make this text need escaping in the golden file comparison.
  const std::string failed_output = "tool exit status: 1\nstderr: \"NEW-ALARM-REJECTED\"\n";

  ASSERT_FALSE(report.run_started(3, std::nullopt));
  ASSERT_FALSE(report.test_started(message_file));
  ASSERT_FALSE(report.test_started(positional));
  ASSERT_FALSE(report.test_started(stdin_body));
  // Tests finish in another order than they started; each result line must depend only on the
  // arguments of its own call.
  ASSERT_FALSE(report.test_finished(positional, TestOutcome::ignored(), std::nullopt, "", summary));
  ASSERT_FALSE(report.test_finished(stdin_body, TestOutcome::passed(), std::nullopt,
                                    "passed tests keep their output to themselves\n", summary));
  ASSERT_FALSE(report.test_finished(message_file, TestOutcome::failed(), std::nullopt,
                                    failed_output, summary));
  // Filled in only now because test_finished does not read the summary. The total is not written
  // in the suite's end line either.
  summary.total = 3;
  summary.passed = 1;
  summary.failed = 1;
  summary.ignored = 1;
  summary.elapsed = 523ms;
  ASSERT_FALSE(report.run_finished(summary));

  // One run start, three test starts, three results and one suite end; no test was retried, so no
  // further events come between.
  ASSERT_EQ(recorded.writes.size(), 8u);
  expect_json_lines(recorded);
  test_support::expect_golden(TESTDATA_DIR "/json_run.jsonl", recorded.joined());
}

TEST(JsonReporter, ListingOfThreeTests) {
  test_support::RecordedWrites recorded;
  JsonReporter report(recorded.writer(), false);

  ASSERT_FALSE(report.listing_started());
  for (const TestDescriptor* test : {&message_file, &positional, &stdin_body}) {
    ASSERT_FALSE(report.test_listed(*test, "test"));
  }
  ASSERT_FALSE(report.listing_finished({3, 0, 0}));

  // The discovery line, three entries and the closing counts.
  ASSERT_EQ(recorded.writes.size(), 5u);
  expect_json_lines(recorded);
  test_support::expect_golden(TESTDATA_DIR "/json_listing.jsonl", recorded.joined());
}

TEST(JsonReporter, ListedEntryWithIgnoreReasonAndWindowsPath) {
  test_support::RecordedWrites recorded;
  JsonReporter report(recorded.writer(), false);
  TestDescriptor bench = stdin_body;
  bench.name = "stdin_body_throughput";
  bench.ignore = true;
  bench.ignore_message = R"(needs "vesk" built)";
  bench.source_path = R"(tests\new_alarm_intake.cpp)";

  ASSERT_FALSE(report.test_listed(bench, "benchmark"));
  // These counts are written as given, not tallied from the single entry listed above: 2 and 1
  // make the total 3.
  ASSERT_FALSE(report.listing_finished({2, 1, 1}));

  expect_json_lines(recorded);
  EXPECT_EQ(recorded.joined(),
            R"({ "type": "benchmark", "event": "discovered", "name": "stdin_body_throughput", )"
            R"("ignore": true, "ignore_message": "needs \"vesk\" built", )"
            R"("source_path": "tests\\new_alarm_intake.cpp", "start_line": 42, "start_col": 4, )"
            R"("end_line": 42, "end_col": 23 })"
            "\n"
            R"({ "type": "suite", "event": "completed", "tests": 2, "benchmarks": 1, )"
            R"("total": 3, "ignored": 1 })"
            "\n");
}

// Tags are a member of their own after the position, only for a test that has them.
TEST(JsonReporter, ListedEntryWithTags) {
  constexpr std::array<std::string_view, 2> tags{"slow", "net:v6"};
  test_support::RecordedWrites recorded;
  JsonReporter report(recorded.writer(), false);
  TestDescriptor tagged = stdin_body;
  tagged.tags.items = tags;
  ASSERT_FALSE(report.test_listed(tagged, "test"));

  expect_json_lines(recorded);
  EXPECT_EQ(recorded.joined(),
            R"({ "type": "test", "event": "discovered", "name": "stdin_body_accepted", )"
            R"("ignore": false, "ignore_message": "", )"
            R"("source_path": "tests/new_alarm_intake.cpp", "start_line": 42, "start_col": 4, )"
            R"("end_line": 42, "end_col": 23, "tags": [ "slow", "net:v6" ] })"
            "\n");
}

TEST(JsonReporter, RunStartAndFinishLines) {
  test_support::RecordedWrites recorded;
  JsonReporter report(recorded.writer(), false);
  RunSummary all_ok;
  all_ok.total = 2;
  all_ok.passed = 1;
  all_ok.ignored = 1;
  all_ok.filtered_out = 1;
  // Has an elapsed time where all_ok has none, so only its line ends with exec_time.
  RunSummary failed_after_two_seconds;
  failed_after_two_seconds.failed = 1;
  failed_after_two_seconds.elapsed = 2s;

  ASSERT_FALSE(report.run_started(0, std::nullopt));
  // The largest 64-bit unsigned value: it must appear digit for digit, which a detour through a
  // double would not keep.
  ASSERT_FALSE(report.run_started(3, 18446744073709551615u));
  ASSERT_FALSE(report.test_long_running(stdin_body));
  ASSERT_FALSE(report.run_finished(all_ok));
  ASSERT_FALSE(report.run_finished(failed_after_two_seconds));

  expect_json_lines(recorded);
  // The raw string spans several lines, and its line breaks are the line feeds of the stream, the
  // one before the closing parenthesis included.
  EXPECT_EQ(recorded.joined(),
            R"({ "type": "suite", "event": "started", "test_count": 0 }
{ "type": "suite", "event": "started", "test_count": 3, "shuffle_seed": 18446744073709551615 }
{ "type": "test", "event": "timeout", "name": "stdin_body_accepted" }
{ "type": "suite", "event": "ok", "passed": 1, "failed": 0, "ignored": 1, "measured": 0, "filtered_out": 1 }
{ "type": "suite", "event": "failed", "passed": 0, "failed": 1, "ignored": 0, "measured": 0, "filtered_out": 0, "exec_time": 2 }
)");
}

TEST(JsonReporter, ResultLineMembers) {
  TestDescriptor ignored_with_reason = positional;
  ignored_with_reason.ignore = true;
  ignored_with_reason.ignore_message = "tab\there, \"quoted\"";
  struct Row {
    const char* name;
    // A reference, so the descriptor must outlive the rows; ignored_with_reason is declared before
    // them for that reason.
    const TestDescriptor& test;
    TestOutcome outcome;
    std::optional<std::chrono::nanoseconds> exec_time;
    std::string output;
    bool show_output;
    std::string expected;
  };
  // Each row pins which members appear and in what order. Times lose trailing zeros, so 1500 ms is
  // 1.5 and 61250 ms is 61.25, and the ignored row is handed 5 s to show that it is dropped.
  const Row rows[] = {
      {"passed output hidden", stdin_body, TestOutcome::passed(), 12ms, "out\n", false,
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "ok", "exec_time": 0.012 })"},
      {"passed output shown", stdin_body, TestOutcome::passed(), std::nullopt, "out\n", true,
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "ok", "stdout": "out\n" })"},
      {"passed without output", stdin_body, TestOutcome::passed(), std::nullopt, "", true,
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "ok" })"},
      {"failed without output", message_file, TestOutcome::failed(), std::nullopt, "", false,
       R"({ "type": "test", "name": "message_file_body_accepted", "event": "failed" })"},
      {"failed with message keeps output as produced", message_file,
       TestOutcome::failed_with("exit status 2\nwanted 0"), 1500ms, "\x1b[1mbold\x7f\r\n", false,
       R"({ "type": "test", "name": "message_file_body_accepted", "event": "failed", )"
       R"("exec_time": 1.5, "stdout": "\u001b[1mbold\u007f\r\n", )"
       R"("message": "exit status 2\nwanted 0" })"},
      {"time limit: exec_time, stdout, reason", message_file, TestOutcome::time_limit_exceeded(),
       61250ms, "partial", false,
       R"({ "type": "test", "name": "message_file_body_accepted", "event": "failed", )"
       R"("exec_time": 61.25, "stdout": "partial", "reason": "time limit exceeded" })"},
      {"ignored with reason", ignored_with_reason, TestOutcome::ignored(), 5s, "", false,
       R"({ "type": "test", "name": "positional_mangled_body_rejected", "event": "ignored", )"
       R"("message": "tab\there, \"quoted\"" })"},
      {"ignored without reason", positional, TestOutcome::ignored(), std::nullopt, "", false,
       R"({ "type": "test", "name": "positional_mangled_body_rejected", "event": "ignored" })"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new recorder and report for each row, so joined() holds that row's line alone and
    // show_output can differ.
    test_support::RecordedWrites recorded;
    JsonReporter report(recorded.writer(), row.show_output);
    ASSERT_FALSE(report.test_finished(row.test, row.outcome, row.exec_time, row.output, {}));
    expect_json_lines(recorded);
    EXPECT_EQ(recorded.joined(), row.expected + "\n");
  }
}

// Names, paths, messages and output full of bytes that are not valid JSON text as they stand.
TEST(JsonReporter, HostileTextStaysValidJson) {
  std::string every_byte;
  // The counter is an int because an 8-bit one could never reach 256, and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) {
    every_byte.push_back(static_cast<char>(byte));
  }
  // Mixes quotes, a backslash and control characters with bytes that are not valid UTF-8: FF never
  // occurs in it, and C0 80 is an overlong form.
  const std::string name = "name \"q\" \\ \xFF\xC0\x80 \x01\x1f\x7f ]]> <?";
  const std::string message = "message\n" + every_byte;
  // ED A0 80 would encode a surrogate, which UTF-8 does not allow.
  const std::string reason = "reason \xED\xA0\x80 \t\"";
  const std::string path = "C:\\src\\\xE9t\xE9.cpp";
  TestDescriptor test = stdin_body;
  test.name = name;
  test.source_path = path;
  test.ignore = true;
  test.ignore_message = reason;

  test_support::RecordedWrites recorded;
  JsonReporter report(recorded.writer(), true);
  ASSERT_FALSE(report.test_listed(test, "test"));
  ASSERT_FALSE(report.test_started(test));
  ASSERT_FALSE(report.test_finished(test, TestOutcome::failed_with(message), 1ns, every_byte, {}));
  ASSERT_FALSE(report.test_finished(test, TestOutcome::ignored(), std::nullopt, "", {}));

  // Listed, started, failed, ignored: the indexes 0, 2 and 3 used below rely on this order.
  ASSERT_EQ(recorded.writes.size(), 4u);
  expect_json_lines(recorded);
#ifdef HAVE_JSON_READER
  const auto listed = nlohmann::json::parse(recorded.writes[0]);
  // The parsed value is compared with the repaired name, not the raw one, since invalid bytes
  // cannot pass through JSON text unchanged.
  EXPECT_EQ(listed["name"], platform::repair_utf8(name));
  EXPECT_EQ(listed["source_path"], platform::repair_utf8(path));
  EXPECT_EQ(listed["ignore_message"], platform::repair_utf8(reason));
  const auto failed = nlohmann::json::parse(recorded.writes[2]);
  EXPECT_EQ(failed["stdout"], platform::repair_utf8(every_byte));
  EXPECT_EQ(failed["message"], platform::repair_utf8(message));
  // Even a single nanosecond must survive the formatting and not be rounded to 0.
  EXPECT_EQ(failed["exec_time"].get<double>(), 1e-9);
  const auto ignored = nlohmann::json::parse(recorded.writes[3]);
  EXPECT_EQ(ignored["message"], platform::repair_utf8(reason));
#endif
}

TEST(JsonReporter, StopsAtAFailedWrite) {
  const std::error_code broken_pipe = std::make_error_code(std::errc::broken_pipe);
  int calls = 0;
  JsonReporter report(
      [&](std::string_view) {
        ++calls;
        return broken_pipe;
      },
      false);
  EXPECT_EQ(report.run_started(1, std::nullopt), broken_pipe);
  EXPECT_EQ(report.run_finished({}), broken_pipe);
  // One write for each operation: a failed write is not tried again, and the first error does not
  // keep the second operation from writing.
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace runner
