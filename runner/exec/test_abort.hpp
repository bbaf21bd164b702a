#pragma once

#include <exception>
#include <source_location>
#include <string>

namespace runner {

// The one exception by which a test (or a thread it started) aborts: a message and the source
// location of the check that gave up. Only a test's boundary in the runner catches it.
class TestAbort : public std::exception {
 public:
  TestAbort(std::string message, std::source_location where)
      : m_message(std::move(message)), m_where(where) {}

  const char* what() const noexcept override { return m_message.c_str(); }
  const std::string& message() const { return m_message; }
  const std::source_location& where() const { return m_where; }

 private:
  std::string m_message;
  std::source_location m_where;
};

// Fails the running test with `message`, recording the caller's source location.
[[noreturn]] void abort_test(std::string message,
                             std::source_location where = std::source_location::current());

}  // namespace runner
