#pragma once

#include <exception>
#include <source_location>
#include <string>

namespace runner {

// The one exception by which a test (or a thread it started) aborts: a message and the source
// location of the check that gave up. Only a test's boundary in the runner catches it.
// `reported` says the abort report has been written already, so the boundary writes none;
// `captured_report` is that report when it went into the thread's capture buffer.
class TestAbort : public std::exception {
 public:
  TestAbort(std::string message, std::source_location where, bool reported = false,
            std::string captured_report = {})
      : m_message(std::move(message)),
        m_where(where),
        m_reported(reported),
        m_captured_report(std::move(captured_report)) {}

  const char* what() const noexcept override { return m_message.c_str(); }
  const std::string& message() const { return m_message; }
  const std::source_location& where() const { return m_where; }
  bool reported() const { return m_reported; }
  const std::string& captured_report() const { return m_captured_report; }

 private:
  std::string m_message;
  std::source_location m_where;
  bool m_reported;
  std::string m_captured_report;
};

// Fails the running test with `message`, recording the caller's source location. The abort
// report is written before the stack unwinds: whatever destructors print on the way out comes
// after it, and scratch directories are gone by the time the test's boundary sees the abort.
[[noreturn]] void abort_test(std::string message,
                             std::source_location where = std::source_location::current());

}  // namespace runner
