/*
 * Turns the error of a set-up step into an abort of the running test, reported at the location the
 * caller passed in. A failed tool lookup takes a longer path: it is first written as an
 * infrastructure failure and then aborts the test.
 */
#include "toolcheck/must_succeed.hpp"

#include "platform/os_error.hpp"
#include "runner/exec/driver_files.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/thread_name.hpp"

namespace toolcheck {

void abort_had_to_succeed(std::string_view debug_rendering, std::source_location where) {
  std::string message = "an operation that had to succeed returned an error: ";
  message += debug_rendering;
  runner::abort_test(std::move(message), where);
}

std::string debug_rendering(const std::error_code& error) { return platform::debug_string(error); }

void must_succeed(const std::error_code& error, std::source_location where) {
  if (error) {
    abort_had_to_succeed(debug_rendering(error), where);
  }
}

namespace {

// A tool that cannot be found fails the test, but the fault is the set-up's, not the tool's.
void report_lookup_failure(std::string_view description) {
  // The thread's name goes in front of the description to tell which test the failure belongs to.
  runner::report_infrastructure_failure(
      "tool lookup", std::string(runner::current_thread_name()) + ": " + std::string(description));
}

}  // namespace

toolrun::ToolCommand must_prepare(toolrun::PreparedTool prepared, std::source_location where) {
  if (const auto* unset = std::get_if<toolrun::ToolUnsetError>(&prepared)) {
    // Reported before the abort, since control does not come back from it.
    report_lookup_failure(unset->message());
    runner::abort_test(unset->message(), where);
  }
  if (const auto* error = std::get_if<toolrun::ToolLookupError>(&prepared)) {
    report_lookup_failure(error->debug_string());
    abort_had_to_succeed(error->debug_string(), where);
  }
  // Both error alternatives have been ruled out above, so std::get finds the command here and does
  // not throw.
  return std::move(std::get<toolrun::ToolCommand>(prepared));
}

}  // namespace toolcheck
