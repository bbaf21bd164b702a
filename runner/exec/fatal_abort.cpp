#include "runner/exec/fatal_abort.hpp"

#include <string>

#include "platform/crash_watch.hpp"
#include "platform/process_end.hpp"
#include "platform/std_streams.hpp"
#include "runner/exec/abort_report.hpp"
#include "runner/exec/capture.hpp"
#include "runner/exec/test_abort.hpp"

namespace runner {
namespace {

// The report abort_test already put into the capture buffer for `thrown`; empty for any other
// exception, and when that report went to standard error.
std::string captured_report_of(const std::exception_ptr& thrown) {
  if (!thrown) {
    return {};
  }
  try {
    std::rethrow_exception(thrown);
  } catch (const TestAbort& abort) {
    return abort.captured_report();
  } catch (...) {
    // Any other payload gets its report below.
  }
  return {};
}

[[noreturn]] void on_fatal_abort() {
  // Taken and never released: the report's lines, other tests' direct writes and a second thread
  // dying at the same time all wait on it, so nothing follows this report, and the process ends
  // right after.
  platform::hold_std_streams_until_exit();
  const std::exception_ptr thrown = std::current_exception();
  const std::string report = captured_report_of(thrown);
  // A copy on purpose: it keeps the buffer alive once the thread lets go of it below.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  if (SharedCapture capture = thread_capture()) {
    leave_thread_capture();
    std::string captured = capture->contents();
    // abort_test wrote its report among the captured output before the throw that nothing can
    // catch; like every report of an abort that ends the process, it belongs on standard error.
    if (const auto at = captured.rfind(report); !report.empty() && at != std::string::npos) {
      captured.erase(at, report.size());
    }
    static_cast<void>(platform::write_stdout(captured));
  }
  if (!report.empty()) {
    static_cast<void>(platform::write_stderr(report));
  } else if (thrown && !platform::CrashNote::current().empty()) {
    write_abort_report(thrown);
  }
  // A plain std::terminate(), and an exception that reached it on a thread outside any test (a
  // plain std::thread, the main thread), have nothing to report beyond the line below: an abort
  // report would only name this handler's own file as the site.
  // Named like a crash, with the tests running; abort_test's own report names its test already,
  // and stays the last word.
  static_cast<void>(platform::report_terminate(report.empty()));
  platform::fail_fast();
}

}  // namespace

FatalAbortHandler::FatalAbortHandler() : m_previous(std::set_terminate(on_fatal_abort)) {}

FatalAbortHandler::~FatalAbortHandler() { std::set_terminate(m_previous); }

}  // namespace runner
