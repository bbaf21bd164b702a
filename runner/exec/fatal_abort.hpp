#pragma once

#include <exception>

namespace runner {

// While it lives, an abort that ends the whole process (std::terminate on any thread) first
// writes the aborting test's captured output to standard output, then the abort report to
// standard error, and ends the process through the platform's fail-fast termination. A run
// installs it only while capture is on. Not copyable; the previous handler returns when dropped.
class FatalAbortHandler {
 public:
  FatalAbortHandler();
  ~FatalAbortHandler();
  FatalAbortHandler(const FatalAbortHandler&) = delete;
  FatalAbortHandler& operator=(const FatalAbortHandler&) = delete;

 private:
  std::terminate_handler m_previous;
};

}  // namespace runner
