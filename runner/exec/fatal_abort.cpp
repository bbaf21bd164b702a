#include "runner/exec/fatal_abort.hpp"

#include <mutex>
#include <string>

#include "platform/process_end.hpp"
#include "platform/std_streams.hpp"
#include "runner/exec/abort_report.hpp"
#include "runner/exec/capture.hpp"

namespace runner {
namespace {

[[noreturn]] void on_fatal_abort() {
  // Taken and never released: a second thread dying at the same time waits here instead of
  // interleaving its output with this report, and the process ends right after.
  static std::mutex fatal_output;
  fatal_output.lock();
  if (SharedCapture capture = thread_capture()) {
    set_thread_capture(nullptr);
    static_cast<void>(platform::write_stdout(capture->contents()));
  }
  if (std::exception_ptr thrown = std::current_exception()) {
    write_abort_report(thrown);
  } else {
    write_abort_report("the process was terminated",
                       AbortSite::from(std::source_location::current()));
  }
  platform::fail_fast();
}

}  // namespace

FatalAbortHandler::FatalAbortHandler() : m_previous(std::set_terminate(on_fatal_abort)) {}

FatalAbortHandler::~FatalAbortHandler() { std::set_terminate(m_previous); }

}  // namespace runner
