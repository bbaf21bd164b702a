#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

#include "runner/core/runner_abort.hpp"
#include "runner/exec/backtrace.hpp"

namespace runner {

// Where an abort happened, as the report shows it.
struct AbortSite {
  std::string_view file;
  std::uint_least32_t line = 0;
  std::uint_least32_t column = 0;

  static AbortSite from(const std::source_location& where) {
    return {where.file_name(), where.line(), where.column()};
  }
};

// The text shown in place of the message when an abort's payload is not text.
inline constexpr std::string_view non_text_payload = "(an abort payload that is not text)";

// The abort report: "\nthread '<name>' (<id>) panicked at <file>:<line>:<column>:\n<message>\n",
// followed by `trailer` (the backtrace note or a backtrace, or nothing).
std::string format_abort_report(std::string_view thread_name, std::uint64_t thread_id,
                                const AbortSite& where, std::string_view message,
                                std::string_view trailer);

// How abort reports show the stack (TEST_BACKTRACE, settled by the runner's entry); off until
// set. With a backtrace, the stack is recorded where the report is written: at abort_test,
// before anything unwinds.
void set_backtrace_style(BacktraceStyle style);

// Writes the calling thread's abort report into its capture buffer when capture is on, else to
// standard error. The first report of the process without backtraces carries the TEST_BACKTRACE
// note. Returns the report when it went into the capture buffer, else nothing.
std::string write_abort_report(std::string_view message, const AbortSite& where);

// The same for a caught exception: a TestAbort shows its own message and location; any other
// std::exception its what(), anything else the non-text placeholder, both at `boundary`. A
// TestAbort that abort_test already reported before unwinding writes nothing more.
void write_abort_report(std::exception_ptr thrown,
                        std::source_location boundary = std::source_location::current());

// Aborts the runner: writes the abort report of `abort` for the calling thread (the
// coordinating one) to standard error and ends the process with status 101. Only the runner's
// entry calls it; everything below hands a RunnerAbort up instead.
[[noreturn]] void abort_runner(const RunnerAbort& abort,
                               std::source_location where = std::source_location::current());

}  // namespace runner
