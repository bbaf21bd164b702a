/*
 * Reports an abort, then throws it with the captured report attached and marked as already
 * reported.
 */
#include "runner/exec/test_abort.hpp"

#include "runner/exec/abort_report.hpp"

namespace runner {

void abort_test(std::string message, std::source_location where) {
  std::string captured = write_abort_report(message, AbortSite::from(where));
  // `message` is moved only now because the report above still needed its text.
  throw TestAbort(std::move(message), where, true, std::move(captured));
}

}  // namespace runner
