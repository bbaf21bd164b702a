/*
 * Compares whole commands with their expected text, so the order of properties, the separators and
 * the final line end are checked along with the escapes.
 */
#include "runner/report/workflow_command.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

// The row with "100% %0A" tells a literal "%0A" from a real line end: it must come out as "%250A".
// The last row sends all five escaped characters through a property and leaves the message empty,
// where the closing "::" must still appear.
TEST(WorkflowCommand, EscapesWhatWouldBreakTheLineOrTheProperties) {
  struct Row {
    const char* name;
    const char* file;
    const char* title;
    const char* message;
    const char* expected;
  };
  const Row rows[] = {
      {"plain", "tests/a.cpp", "stdin_body_accepted", "status 1",
       "::error file=tests/a.cpp,line=42,title=stdin_body_accepted::status 1\n"},
      {"line ends in the message", "a.cpp", "t", "one\r\ntwo\nthree",
       "::error file=a.cpp,line=42,title=t::one%0D%0Atwo%0Athree\n"},
      {"percent first, so no escape is read twice", "a.cpp", "t", "100% %0A",
       "::error file=a.cpp,line=42,title=t::100%25 %250A\n"},
      {"colon and comma stay in the message", "a.cpp", "t", "a: b, c :: d",
       "::error file=a.cpp,line=42,title=t::a: b, c :: d\n"},
      {"colon and comma escaped in properties", "C:/w,x/a.cpp", "m::t, u", "m",
       "::error file=C%3A/w%2Cx/a.cpp,line=42,title=m%3A%3At%2C u::m\n"},
      {"every escape in a property", "f", "%\r\n:,", "",
       "::error file=f,line=42,title=%25%0D%0A%3A%2C::\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(workflow_command("error", row.file, 42, row.title, row.message), row.expected);
  }
  // A different kind and line show that neither is fixed in the output.
  EXPECT_EQ(workflow_command("warning", "a.cpp", 7, "t", "flaky"),
            "::warning file=a.cpp,line=7,title=t::flaky\n");
}

}  // namespace
}  // namespace runner
