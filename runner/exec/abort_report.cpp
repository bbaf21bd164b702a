#include "runner/exec/abort_report.hpp"

#include <atomic>
#include <optional>
#include <string>

#include "platform/crash_watch.hpp"
#include "platform/process_end.hpp"
#include "platform/stack_trace.hpp"
#include "platform/std_streams.hpp"
#include "platform/stop_request_watch.hpp"
#include "platform/thread.hpp"
#include "runner/exec/capture.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/thread_name.hpp"

namespace runner {
namespace {

constexpr std::string_view backtrace_note =
    "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n";

// Set once by the runner's entry before any test starts; read by every abort report.
std::atomic<BacktraceStyle> backtrace_style{BacktraceStyle::Off};

// The backtrace of the calling thread as it stands, or the note (on the process's first report
// only) when backtraces are off.
std::string trailer_for_this_report() {
  const BacktraceStyle style = backtrace_style.load(std::memory_order_relaxed);
  if (style != BacktraceStyle::Off) {
    return format_backtrace(platform::capture_stack_trace(), style);
  }
  static std::atomic<bool> note_written{false};
  return note_written.exchange(true) ? std::string() : std::string(backtrace_note);
}

}  // namespace

void set_backtrace_style(BacktraceStyle style) {
  backtrace_style.store(style, std::memory_order_relaxed);
}

std::string format_abort_report(std::string_view thread_name, std::uint64_t thread_id,
                                const AbortSite& where, std::string_view message,
                                std::string_view trailer) {
  std::string report = "\nthread '";
  report += thread_name;
  report += "' (";
  report += std::to_string(thread_id);
  report += ") panicked at ";
  report += where.file;
  report += ':';
  report += std::to_string(where.line);
  report += ':';
  report += std::to_string(where.column);
  report += ":\n";
  report += message;
  report += '\n';
  report += trailer;
  return report;
}

std::string write_abort_report(std::string_view message, const AbortSite& where) {
  std::string report = format_abort_report(current_thread_name(), platform::current_thread_id(),
                                           where, message, trailer_for_this_report());
  if (const SharedCapture& capture = thread_capture()) {
    capture->append(report);
    return report;
  }
  // A failure while a crash is handled comes from the crash cleanup ending this test's tools,
  // not from the test: it is not reported.
  platform::park_if_crashing();
  // Once a stop began, the stop's own cleanup may be what failed the test (its tool ended): a
  // report would blame it falsely, and the run reports no result after a stop anyway.
  if (platform::stop_has_begun()) {
    return {};
  }
  // Standard error is the last place to tell; a failure to write there is not reported.
  static_cast<void>(platform::write_stderr(report));
  return {};
}

void write_abort_report(std::exception_ptr thrown, std::source_location boundary) {
  try {
    std::rethrow_exception(std::move(thrown));
  } catch (const TestAbort& abort) {
    if (abort.reported()) {
      return;
    }
    write_abort_report(abort.message(), AbortSite::from(abort.where()));
  } catch (const std::exception& error) {
    write_abort_report(error.what(), AbortSite::from(boundary));
  } catch (...) {
    write_abort_report(non_text_payload, AbortSite::from(boundary));
  }
}

void abort_runner(const RunnerAbort& abort, std::source_location where) {
  const std::string report =
      format_abort_report(current_thread_name(), platform::current_thread_id(),
                          AbortSite::from(where), abort.message, trailer_for_this_report());
  static_cast<void>(platform::write_stderr(report));
  platform::end_process(101);
}

}  // namespace runner
