#pragma once

#include <source_location>
#include <string>
#include <utility>

namespace runner {

// What skip() throws. Not a std::exception, so a test's own `catch (const std::exception&)`
// does not take it for a failure; only the test's boundary in the runner catches it.
class TestSkip {
 public:
  TestSkip(std::string reason, std::source_location where);
  TestSkip(const TestSkip& other);
  TestSkip& operator=(const TestSkip& other) = default;
  ~TestSkip();

  const std::string& reason() const { return m_reason; }
  const std::source_location& where() const { return m_where; }

 private:
  std::string m_reason;
  std::source_location m_where;
};

// True while a TestSkip exists on the calling thread: a skip is being thrown or handled, so the
// stack that unwinds now belongs to a test that skips, not to one that fails.
bool skip_in_flight();

// Ends the running test as ignored, with `reason` (reports show it where they show a marker's
// ignore reason), for a test that finds at run time that it cannot run here: a tool too old, a
// feature the machine lacks. The test counts as ignored, not failed, whichever attempt or round
// it is; a test marked should_abort that skips is ignored too. Call it on the test's own thread:
// from a thread the test started it is an abort with a value that is no text.
[[noreturn]] inline void skip(std::string reason,
                              std::source_location where = std::source_location::current()) {
  throw TestSkip(std::move(reason), where);
}

}  // namespace runner
