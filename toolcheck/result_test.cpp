/*
 * Fixes the exact wording of Result's failure messages and shows which expectations pass. result()
 * builds a Result without running a tool, and abort_message() turns a check into a string: the
 * abort's message, or "(passed)" when nothing aborted. Failures and passes can thus both be
 * compared as plain text, down to the last line end.
 */
#include "toolcheck/result.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runner/exec/test_abort.hpp"
#include "toolcheck/kit_test_support.hpp"

namespace toolcheck {
namespace {

using test_support::abort_message;

// The fixed command gives every expected message the same "command:" line. The {} is a default
// Redactions without scratch or tool literals, so redacted() acts here only through the suffix and
// duration rules. Without a scratch, messages end with the streams.
Result result(std::uint32_t status, std::string out, std::string err,
              std::optional<std::filesystem::path> scratch = std::nullopt) {
  return Result(status, std::move(out), std::move(err), "greet --loud 'a b'", {},
                std::move(scratch));
}

TEST(ResultExpectations, AbortWithTheCheckTheCommandAndTheStreams) {
  // The CR LF on stderr shows up in two ways: the raw stream block prints the CR as a visible \r,
  // while the diff reads CR LF as LF and prints "warning: x" without it.
  const Result failed = result(3, "one\ntwo\n", "warning: x\r\n");
  const Result passed = result(0, "", "");
  struct Row {
    const char* name;
    // The lambdas capture `failed` and `passed` by reference, so both must outlive the rows.
    std::function<void()> check;
    std::string expected;
  };
  // Line breaks inside the raw strings are part of the expected text, so these literals cannot be
  // indented or rewrapped. In the "missing line end" row the expected CR has no LF after it, so it
  // stays a character of its own and the line differs.
  const std::vector<Row> rows = {
      {"status", [&] { failed.expect_status(0); },
       R"(expected exit status 0, got 3
command: greet --loud 'a b'
status: 3
stdout:
| one
| two
stderr:
| warning: x\r)"},
      {"success", [&] { failed.expect_success(); },
       R"(expected success, got exit status 3
command: greet --loud 'a b'
status: 3
stdout:
| one
| two
stderr:
| warning: x\r)"},
      {"failure, with empty streams", [&] { passed.expect_failure(); },
       R"(expected failure, got exit status 0
command: greet --loud 'a b'
status: 0
stdout:
(empty)
stderr:
(empty))"},
      {"stdout equals, a diff instead of the stream", [&] { failed.expect_stdout("one\nTWO\n"); },
       R"(stdout is not the expected text (- expected, + actual):
 one
-TWO
+two
command: greet --loud 'a b'
status: 3
stderr:
| warning: x\r)"},
      {"stderr equals, a missing line end", [&] { failed.expect_stderr("warning: x\r"); },
       R"(stderr is not the expected text (- expected, + actual):
-warning: x\r (no line end)
+warning: x
command: greet --loud 'a b'
status: 3
stdout:
| one
| two)"},
      {"contains", [&] { failed.expect_stderr_contains("error:\tbad\n"); },
       R"(stderr does not contain "error:\tbad\n"
command: greet --loud 'a b'
status: 3
stdout:
| one
| two
stderr:
| warning: x\r)"},
      {"matches", [&] { failed.expect_stdout_matches("^t[0-9]"); },
       R"(stdout has no match for the pattern "^t[0-9]"
command: greet --loud 'a b'
status: 3
stdout:
| one
| two
stderr:
| warning: x\r)"},
      {"lines",
       [&] {
         failed.expect_stdout_lines({"one", re("t.")});
       },
       R"(stdout is not the expected lines, line 2: expected a line matching the regex "t.", got "two"
command: greet --loud 'a b'
status: 3
stdout:
| one
| two
stderr:
| warning: x\r)"},
      {"starts with", [&] { failed.expect_stderr_starts_with({glob("error:*")}); },
       R"(stderr does not start with the expected lines, line 1: expected a line matching the glob "error:*", got "warning: x"
command: greet --loud 'a b'
status: 3
stdout:
| one
| two
stderr:
| warning: x\r)"},
      {"has a line", [&] { failed.expect_stdout_has_line("three"); },
       R"(stdout has no line "three"
command: greet --loud 'a b'
status: 3
stdout:
| one
| two
stderr:
| warning: x\r)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(abort_message(row.check), row.expected);
  }
}

TEST(ResultExpectations, PassWithoutAborting) {
  const Result ran = result(2, "one\ntwo\n", "");
  EXPECT_EQ(abort_message([&] {
              // Each link returns the same object, and one failing link would replace "(passed)"
              // with its message. "e\ntw" shows that a contained text may run across a line end,
              // and {} that an empty stream has no lines.
              ran.expect_status(2)
                  .expect_failure()
                  .expect_stdout("one\ntwo\n")
                  .expect_stderr("")
                  .expect_stdout_contains("e\ntw")
                  .expect_stdout_matches("^one\\n")
                  .expect_stderr_matches("^$")
                  .expect_stdout_lines({"one", glob("t*")})
                  .expect_stdout_starts_with({"one"})
                  .expect_stdout_has_line(re("tw."))
                  .expect_stderr_lines({});
            }),
            "(passed)");
  EXPECT_EQ(abort_message([] { result(0, "", "").expect_success().expect_status(0); }), "(passed)");
  // CR LF reads as LF unless asked not to; a redacted copy compares what golden checks would.
  const Result windows = result(0, "took 2ms\r\nA\r\n", "");
  // Everything after exact_line_ends() runs on a copy that keeps the CR, so its line patterns need
  // it too: "A\r". redacted() is then called on that copy and inherits the setting, which is why
  // its expected text still has CR LF.
  EXPECT_EQ(abort_message([&] {
              windows.expect_stdout("took 2ms\nA\n")
                  .expect_stdout_contains("2ms\nA")
                  .expect_stdout_matches("^took 2ms\n")
                  .exact_line_ends()
                  .expect_stdout("took 2ms\r\nA\r\n")
                  .expect_stdout_lines({"took 2ms\r", "A\r"})
                  .redacted()
                  .expect_stdout("took [DURATION]\r\nA\r\n");
              // Starts again from `windows`, which the chain above left unchanged, so CR LF reads
              // as LF here.
              windows.redacted().expect_stdout_lines({"took [DURATION]", "A"});
            }),
            "(passed)");
}

// Far from a change, unchanged lines shrink to "  ..."; three stay on each side of it.
TEST(ResultExpectations, DiffShowsThreeLinesAroundEachChange) {
  const Result ran = result(0, "1\n2\n3\n4\n5\nsix\n7\n8\n9\n10\n", "");
  EXPECT_EQ(abort_message([&] { ran.expect_stdout("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"); }),
            R"(stdout is not the expected text (- expected, + actual):
  ...
 3
 4
 5
-6
+six
 7
 8
 9
  ...
command: greet --loud 'a b'
status: 0
stderr:
(empty))");
}

// A tool run with a scratch home names it last: kept for a look when the run keeps failed
// scratch directories, else how to keep it.
TEST(ResultExpectations, NameTheScratchAndWhetherItIsKept) {
  struct Row {
    const char* name;
    bool keep;
    std::string last_line;
  };
  const Row rows[] = {
      {"removed", false, "scratch: /s/.tmpAbCdEf (removed; TOOLCHECK_KEEP_SCRATCH=1 keeps it)"},
      {"kept", true, "scratch: /s/.tmpAbCdEf (kept)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Must stay alive through the check, because fail() reads keep_failed_scratch only while it
    // builds the message.
    const test_support::ScopedToolCheckSettings settings({false, row.keep, {}});
    // The directory need not exist: fail() only writes its path into the message.
    const Result ran = result(1, "", "", std::filesystem::path("/s/.tmpAbCdEf"));
    // Comparing the whole message also proves that the scratch line comes last and has no line end
    // after it.
    EXPECT_EQ(abort_message([&] { ran.expect_success(); }),
              "expected success, got exit status 1\ncommand: greet --loud 'a b'\nstatus: 1\n"
              "stdout:\n(empty)\nstderr:\n(empty)\n" +
                  row.last_line);
  }
}

}  // namespace
}  // namespace toolcheck
