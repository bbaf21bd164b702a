#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "toolcheck/line_patterns.hpp"
#include "toolcheck/redaction.hpp"
#include "toolcheck/tool_end.hpp"

namespace toolcheck {

// What a tool run gave: how it ended and both output streams, whole and unaltered, with the
// expectations a test states about them. Text compares read CR LF as LF on both sides, so one
// expected text serves the POSIX and the Windows build; exact_line_ends() keeps every byte. Each
// expectation returns *this, so they chain; one that does not hold aborts the running test
// (runner::abort_test) at the caller's line, with a message that names the check and shows the
// command, the end ("status: 3" for an exit, else a line such as "end: killed by signal SIGSEGV
// (11)"), the streams it did not already show, and, for text compared whole, a line diff
// ("- expected, + actual"). When the tool had a scratch home, the message ends with the scratch
// directory's path.
class Result {
 public:
  // A run whose tool exited with `status`. `command` is the command line as messages show it;
  // `redactions` are the golden checks'.
  Result(std::uint32_t status, std::string out, std::string err, std::string command,
         Redactions redactions, std::optional<std::filesystem::path> scratch);
  // A run that ended as `end` says; `status` is the shell-style number status() gives.
  Result(ToolEnd end, std::uint32_t status, std::string out, std::string err, std::string command,
         Redactions redactions, std::optional<std::filesystem::path> scratch);

  // The exit status, or for another end the number a shell would show: 128+S for signal S, the
  // exception code, 1 for a time limit, what the OS reported for the runner's end.
  std::uint32_t status() const { return m_status; }
  const ToolEnd& end() const { return m_end; }
  // True only for an exit with status 0.
  bool success() const { return m_end.exited_with(0); }
  // Standard output and standard error, as bytes.
  const std::string& out() const { return m_out; }
  const std::string& err() const { return m_err; }

  // Each passes only for a real exit: with `expected`, with 0; expect_failure for any other end.
  const Result& expect_status(std::uint32_t expected,
                              std::source_location where = std::source_location::current()) const;
  const Result& expect_success(std::source_location where = std::source_location::current()) const;
  const Result& expect_failure(std::source_location where = std::source_location::current()) const;

  // The stream equals `expected` exactly.
  const Result& expect_stdout(std::string_view expected,
                              std::source_location where = std::source_location::current()) const;
  const Result& expect_stderr(std::string_view expected,
                              std::source_location where = std::source_location::current()) const;
  // The stream holds `text` somewhere.
  const Result& expect_stdout_contains(
      std::string_view text, std::source_location where = std::source_location::current()) const;
  const Result& expect_stderr_contains(
      std::string_view text, std::source_location where = std::source_location::current()) const;
  // Some part of the stream matches `pattern` (std::regex, ECMAScript; std::regex_search).
  const Result& expect_stdout_matches(
      const std::string& pattern,
      std::source_location where = std::source_location::current()) const;
  const Result& expect_stderr_matches(
      const std::string& pattern,
      std::source_location where = std::source_location::current()) const;
  // The stream's lines match `expected` from first to last (see line_patterns.hpp; CR LF reads
  // as LF). A failure names the first line that differs and shows the stream.
  const Result& expect_stdout_lines(
      const LinePatterns& expected,
      std::source_location where = std::source_location::current()) const;
  const Result& expect_stderr_lines(
      const LinePatterns& expected,
      std::source_location where = std::source_location::current()) const;
  // The stream's first lines match `expected`; what follows them is free.
  const Result& expect_stdout_starts_with(
      const LinePatterns& expected,
      std::source_location where = std::source_location::current()) const;
  const Result& expect_stderr_starts_with(
      const LinePatterns& expected,
      std::source_location where = std::source_location::current()) const;
  // Some line of the stream matches `expected` whole.
  const Result& expect_stdout_has_line(
      const LinePattern& expected,
      std::source_location where = std::source_location::current()) const;
  const Result& expect_stderr_has_line(
      const LinePattern& expected,
      std::source_location where = std::source_location::current()) const;
  // The stream, redacted (see Redactions; the tool's scratch and path are known), equals the
  // golden file; see expect_golden for the update mode.
  const Result& expect_stdout_golden(
      const std::filesystem::path& golden,
      std::source_location where = std::source_location::current()) const;
  const Result& expect_stderr_golden(
      const std::filesystem::path& golden,
      std::source_location where = std::source_location::current()) const;

  // A copy whose text compares keep every byte: a CR before LF counts (see line_ends.hpp).
  Result exact_line_ends() const;
  // A copy whose whole-text expectations (equals, contains, matches, the line checks) see the
  // streams after redactions(), as the golden checks do; failures still show the raw streams.
  Result redacted() const;

  const std::string& command() const { return m_command; }
  const Redactions& redactions() const { return m_redactions; }

 private:
  enum class Stream { Out, Err };
  const std::string& bytes(Stream stream) const { return stream == Stream::Out ? m_out : m_err; }
  // The stream as a text compare sees it: redacted when asked, CR LF as LF unless exact.
  std::string compared(Stream stream) const;
  const Result& expect_equal(Stream stream, std::string_view expected,
                             std::source_location where) const;
  const Result& expect_contains(Stream stream, std::string_view text,
                                std::source_location where) const;
  const Result& expect_matches(Stream stream, const std::string& pattern,
                               std::source_location where) const;
  const Result& expect_lines(Stream stream, const LinePatterns& expected, bool open_end,
                             std::source_location where) const;
  const Result& expect_has_line(Stream stream, const LinePattern& expected,
                                std::source_location where) const;
  const Result& expect_golden_stream(Stream stream, const std::filesystem::path& golden,
                                     std::source_location where) const;
  [[noreturn]] void fail(std::string headline, std::optional<Stream> shown,
                         std::source_location where) const;

  // The headline's account of an end that is not the expected exit: "got exit status 3", or
  // "but the tool was killed by signal SIGSEGV (11)".
  std::string got() const;

  ToolEnd m_end;
  std::uint32_t m_status;
  std::string m_out;
  std::string m_err;
  std::string m_command;
  Redactions m_redactions;
  std::optional<std::filesystem::path> m_scratch;
  LineEnds m_line_ends = LineEnds::CrLfAsLf;
  bool m_redact_all = false;
};

}  // namespace toolcheck
