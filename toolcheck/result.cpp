/*
 * Judges a finished tool run and ends the running test with a full report when a check does not
 * hold. The public stream checks pick a stream and forward to one private method per kind of
 * check. Most of these read the stream through compared(), which applies the redaction and
 * line-end options held in the object; the golden check redacts in any case. Failed checks go to
 * fail(), which joins headline, command, end, streams and scratch path into one message for
 * runner::abort_test. The options are set on copies, so a Result shared by several checks keeps
 * its own.
 */
#include "toolcheck/result.hpp"

#include <regex>
#include <utility>

#include "platform/os_string.hpp"
#include "runner/exec/run_context.hpp"
#include "runner/exec/test_abort.hpp"
#include "toolcheck/golden_compare.hpp"
#include "toolcheck/line_diff.hpp"

namespace toolcheck {
namespace {

// Takes a bool because Result::Stream is private and a free function cannot name it. The view
// points at a string literal, so it stays valid.
std::string_view stream_name(bool out) { return out ? "stdout" : "stderr"; }

// A short text within a headline: in double quotes, control characters escaped.
std::string quoted_text(std::string_view text) {
  // Appended rather than added: GCC 12 at -O3 misreports a chain of operator+ here
  // (-Wrestrict).
  std::string out = "\"";
  out.append(escaped_text(text)).append(1, '"');
  return out;
}

}  // namespace

// Wraps the number in an Exited end and delegates, so the end's code and status() agree: 3 gives 3
// for both.
Result::Result(std::uint32_t status, std::string out, std::string err, std::string command,
               Redactions redactions, std::optional<std::filesystem::path> scratch)
    : Result(ToolEnd{ToolEnd::Kind::Exited, status, {}, {}}, status, std::move(out), std::move(err),
             std::move(command), std::move(redactions), std::move(scratch)) {}

// `status` is not checked against `end`. The expectations judge by m_end alone; m_status only
// serves status().
Result::Result(ToolEnd end, std::uint32_t status, std::string out, std::string err,
               std::string command, Redactions redactions,
               std::optional<std::filesystem::path> scratch)
    : m_end(std::move(end)),
      m_status(status),
      m_out(std::move(out)),
      m_err(std::move(err)),
      m_command(std::move(command)),
      m_redactions(std::move(redactions)),
      m_scratch(std::move(scratch)) {}

// Does not return, so a caller's `return *this` is reached only when its check held. `shown` names
// the stream the headline already presents as a diff; std::nullopt means that neither has been
// shown.
void Result::fail(std::string headline, std::optional<Stream> shown,
                  std::source_location where) const {
  std::string message = std::move(headline);
  // The command needs a line of its own, whether the headline is one sentence or a block that
  // already ends its last line.
  if (!message.ends_with('\n')) {
    message += '\n';
  }
  message.append("command: ").append(m_command).append("\n");
  if (m_end.kind == ToolEnd::Kind::Exited) {
    message.append("status: ").append(std::to_string(m_end.code)).append("\n");
  } else {
    message.append("end: ").append(m_end.description()).append("\n");
  }
  for (const Stream stream : {Stream::Out, Stream::Err}) {
    // An empty optional is unequal to every value, so std::nullopt prints both streams. bytes()
    // gives them raw, even on a redacted() copy, so the report shows what the tool really wrote.
    if (shown != stream) {
      message.append(stream_name(stream == Stream::Out)).append(":\n");
      message.append(text_block(bytes(stream)));
    }
  }
  if (m_scratch) {
    message.append("scratch: ").append(platform::os_string_of(*m_scratch));
    // The first condition that holds decides the note: with the keep setting on it says "(kept)",
    // even if an undeclared outputs directory is set too.
    if (runner::tool_check_settings().keep_failed_scratch) {
      message.append(" (kept)");
    } else if (runner::driver_files().undeclared_outputs_dir) {
      message.append(" (kept in TEST_UNDECLARED_OUTPUTS_DIR)");
    } else {
      message.append(" (removed; TOOLCHECK_KEEP_SCRATCH=1 keeps it)");
    }
  } else {
    // Drops the line end after the last stream, so the message ends without one, just as it does
    // after a scratch line. The message cannot be empty here, since the command line is already in
    // it.
    message.pop_back();
  }
  runner::abort_test(std::move(message), where);
}

// Reads on from a headline that ends in a comma: "expected success, " and then "got exit status
// 3".
std::string Result::got() const {
  if (m_end.kind == ToolEnd::Kind::Exited) {
    return "got exit status " + std::to_string(m_end.code);
  }
  return "but the tool was " + m_end.description();
}

// Redaction works on the raw bytes, before line ends are treated, so a pattern replacement still
// sees CR LF. The conditional makes a temporary string either way, a plain copy when nothing is
// redacted, and it lives until the result is built.
std::string Result::compared(Stream stream) const {
  return compared_text(m_redact_all ? m_redactions.apply(bytes(stream)) : bytes(stream),
                       m_line_ends);
}

// Copies the whole object, streams included, and keeps an earlier redacted(), so the two options
// combine in either order. Expectations chained on the copy return references to it, which are
// valid only as long as the copy lives.
Result Result::exact_line_ends() const {
  Result copy = *this;
  copy.m_line_ends = LineEnds::Exact;
  return copy;
}

Result Result::redacted() const {
  Result copy = *this;
  copy.m_redact_all = true;
  return copy;
}

// Decided by the kind of end, not by status(): a tool killed by signal 9 has status() 137, yet
// expect_status(137) fails.
const Result& Result::expect_status(std::uint32_t expected, std::source_location where) const {
  if (!m_end.exited_with(expected)) {
    // The headline already says "exit status", so a plain exit adds just "got 3"; other ends take
    // the wording of got().
    fail("expected exit status " + std::to_string(expected) + ", " +
             (m_end.kind == ToolEnd::Kind::Exited ? std::to_string(m_end.code).insert(0, "got ")
                                                  : got()),
         std::nullopt, where);
  }
  return *this;
}

const Result& Result::expect_success(std::source_location where) const {
  if (!success()) {
    fail("expected success, " + got(), std::nullopt, where);
  }
  return *this;
}

const Result& Result::expect_failure(std::source_location where) const {
  if (success()) {
    // Only an exit with status 0 gets here, so the number can be fixed text. A killed tool counts
    // as a failure and passes.
    fail("expected failure, got exit status 0", std::nullopt, where);
  }
  return *this;
}

// `expected` gets the same line-end treatment as the stream but is not redacted. On a redacted()
// copy it must therefore hold the placeholders, as in "took [DURATION]".
const Result& Result::expect_equal(Stream stream, std::string_view expected,
                                   std::source_location where) const {
  const std::string actual = compared(stream);
  const std::string wanted = compared_text(expected, m_line_ends);
  if (actual != wanted) {
    // Passes `stream` as already shown, because the diff stands in for it; the report then lists
    // only the other stream.
    fail(std::string(stream_name(stream == Stream::Out)) +
             " is not the expected text (- expected, + actual):\n" + line_diff(wanted, actual),
         stream, where);
  }
  return *this;
}

const Result& Result::expect_contains(Stream stream, std::string_view text,
                                      std::source_location where) const {
  if (compared(stream).find(compared_text(text, m_line_ends)) == std::string::npos) {
    fail(std::string(stream_name(stream == Stream::Out)) + " does not contain " + quoted_text(text),
         std::nullopt, where);
  }
  return *this;
}

const Result& Result::expect_matches(Stream stream, const std::string& pattern,
                                     std::source_location where) const {
  // The pattern is compiled on each call, and std::regex throws std::regex_error if it is invalid.
  // Its line ends are not treated, so a "\r\n" in it finds nothing once the stream's CR LF reads
  // as LF.
  if (!std::regex_search(compared(stream), std::regex(pattern))) {
    fail(std::string(stream_name(stream == Stream::Out)) + " has no match for the pattern " +
             quoted_text(pattern),
         std::nullopt, where);
  }
  return *this;
}

const Result& Result::expect_lines(Stream stream, const LinePatterns& expected, bool open_end,
                                   std::source_location where) const {
  const std::optional<LineMismatch> mismatch =
      open_end ? match_first_lines(compared(stream), expected, m_line_ends)
               : match_lines(compared(stream), expected, m_line_ends);
  if (mismatch) {
    fail(std::string(stream_name(stream == Stream::Out)) +
             (open_end ? " does not start with the expected lines, "
                       : " is not the expected lines, ") +
             mismatch->message,
         std::nullopt, where);
  }
  return *this;
}

const Result& Result::expect_has_line(Stream stream, const LinePattern& expected,
                                      std::source_location where) const {
  if (std::optional<std::string> missing = find_line(compared(stream), expected, m_line_ends)) {
    // "no line ..." reads on from "stdout has"; an invalid regex says its own sentence.
    const bool absent = missing->starts_with("no ");
    fail(std::string(stream_name(stream == Stream::Out)) + (absent ? " has " : ": ") + *missing,
         std::nullopt, where);
  }
  return *this;
}

const Result& Result::expect_golden_stream(Stream stream, const std::filesystem::path& golden,
                                           std::source_location where) const {
  // Redacts whether or not redacted() was called, but still follows m_line_ends. The mismatch text
  // serves as the whole headline, and both raw streams follow it.
  if (std::optional<std::string> mismatch =
          golden_mismatch(stream_name(stream == Stream::Out), m_redactions.apply(bytes(stream)),
                          golden_path(golden, where), m_line_ends)) {
    fail(std::move(*mismatch), std::nullopt, where);
  }
  return *this;
}

// This and the forwarders below must hand on `where`: its default is taken at the test's call, and
// the private methods have none, so the abort names the test's line.
const Result& Result::expect_stdout(std::string_view expected, std::source_location where) const {
  return expect_equal(Stream::Out, expected, where);
}
const Result& Result::expect_stderr(std::string_view expected, std::source_location where) const {
  return expect_equal(Stream::Err, expected, where);
}
const Result& Result::expect_stdout_contains(std::string_view text,
                                             std::source_location where) const {
  return expect_contains(Stream::Out, text, where);
}
const Result& Result::expect_stderr_contains(std::string_view text,
                                             std::source_location where) const {
  return expect_contains(Stream::Err, text, where);
}
const Result& Result::expect_stdout_matches(const std::string& pattern,
                                            std::source_location where) const {
  return expect_matches(Stream::Out, pattern, where);
}
const Result& Result::expect_stderr_matches(const std::string& pattern,
                                            std::source_location where) const {
  return expect_matches(Stream::Err, pattern, where);
}
// `false` closes the end: lines left over after the expected ones are a mismatch.
const Result& Result::expect_stdout_lines(const LinePatterns& expected,
                                          std::source_location where) const {
  return expect_lines(Stream::Out, expected, false, where);
}
const Result& Result::expect_stderr_lines(const LinePatterns& expected,
                                          std::source_location where) const {
  return expect_lines(Stream::Err, expected, false, where);
}
// `true` leaves the end open: {"one"} passes for "one\ntwo\n", which expect_stdout_lines() would
// refuse.
const Result& Result::expect_stdout_starts_with(const LinePatterns& expected,
                                                std::source_location where) const {
  return expect_lines(Stream::Out, expected, true, where);
}
const Result& Result::expect_stderr_starts_with(const LinePatterns& expected,
                                                std::source_location where) const {
  return expect_lines(Stream::Err, expected, true, where);
}
const Result& Result::expect_stdout_has_line(const LinePattern& expected,
                                             std::source_location where) const {
  return expect_has_line(Stream::Out, expected, where);
}
const Result& Result::expect_stderr_has_line(const LinePattern& expected,
                                             std::source_location where) const {
  return expect_has_line(Stream::Err, expected, where);
}
const Result& Result::expect_stdout_golden(const std::filesystem::path& golden,
                                           std::source_location where) const {
  return expect_golden_stream(Stream::Out, golden, where);
}
const Result& Result::expect_stderr_golden(const std::filesystem::path& golden,
                                           std::source_location where) const {
  return expect_golden_stream(Stream::Err, golden, where);
}

}  // namespace toolcheck
