#include "runner/exec/test_abort.hpp"

namespace runner {

void abort_test(std::string message, std::source_location where) {
  throw TestAbort(std::move(message), where);
}

}  // namespace runner
