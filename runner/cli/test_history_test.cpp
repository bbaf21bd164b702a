/*
 * Pins the text form of a test history by rendering one and parsing it back, then by feeding the
 * parser broken texts. Each rejection must come back as an exact reason string in place of a
 * history.
 */
#include "runner/cli/test_history.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace runner {
namespace {

using namespace std::chrono_literals;

TEST(TestHistory, ReadsBackWhatItWrites) {
  TestHistory history;
  // Spaces, `;` and brackets in a name need no escaping, because the name is the last field of its
  // line. This entry goes in first yet is expected second, so the output doesn't follow insertion
  // order.
  history.tests["with space and ; [x]"] = {true, 12ns};
  history.tests["plain"] = {false, 3000000000ns};
  const std::string text = render_test_history(history);
  EXPECT_EQ(text, "test history 1\npassed 3000000000 plain\nfailed 12 with space and ; [x]\n");
  const auto parsed = parse_test_history(text);
  ASSERT_TRUE(std::holds_alternative<TestHistory>(parsed));
  EXPECT_EQ(std::get<TestHistory>(parsed), history);
}

TEST(TestHistory, SaysWhyATextDoesNotRead) {
  const std::array<std::pair<std::string_view, std::string_view>, 6> cases{{
      {"", "it is empty"},
      {"test history 2\n", "it does not begin with `test history 1`"},
      {"test history 1\npassed 1 a", "line 2 has no end"},
      {"test history 1\nskipped 1 a\n", "line 2 is not `passed|failed <nanoseconds> <name>`"},
      {"test history 1\npassed -1 a\n", "line 2 is not `passed|failed <nanoseconds> <name>`"},
      {"test history 1\npassed 1\n", "line 2 is not `passed|failed <nanoseconds> <name>`"},
  }};
  for (const auto& [text, reason] : cases) {
    const auto parsed = parse_test_history(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
    EXPECT_EQ(std::get<std::string>(parsed), reason) << text;
  }
}

}  // namespace
}  // namespace runner
