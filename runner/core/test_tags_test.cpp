/*
 * Checks tag expressions from text to verdict, and the exact reason given for each text that
 * doesn't parse. Every valid expression is evaluated against the same three tag sets: both tags,
 * only slow, and none. Together they expose wrong grouping that a single set could miss.
 */
#include "runner/core/test_tags.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <variant>

namespace runner {
namespace {

// The arrays need static storage because TestTags only views them.
constexpr std::array<std::string_view, 2> slow_network{"slow", "network"};
constexpr std::array<std::string_view, 1> slow{"slow"};
const TestTags both{slow_network};
const TestTags only_slow{slow};
const TestTags none{};

// A text that doesn't parse records a failure here, so the false it returns can't make an
// expectation of false pass unnoticed.
bool selects(std::string_view text, const TestTags& tags) {
  const auto parsed = TagExpression::parse(text);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    ADD_FAILURE() << text << ": " << *error;
    return false;
  }
  return std::get<TagExpression>(parsed).matches(tags);
}

TEST(TagExpression, CombinesTagsWithNotBeforeAndBeforeOr) {
  struct Case {
    std::string_view text;
    bool both, only_slow, none;
  };
  // `not slow or slow and network` pins precedence through the untagged set: with `and` first it
  // is true, while `(not slow or slow) and network` would be false. `(network)and(slow)` shows
  // that parentheses separate words without spaces.
  const std::array<Case, 10> cases{{
      {"slow", true, true, false},
      {"network", true, false, false},
      {"not network", false, true, true},
      {"slow and network", true, false, false},
      {"slow and not network", false, true, false},
      {"network or not slow", true, false, true},
      {"not slow or slow and network", true, false, true},
      {"not (slow or network)", false, false, true},
      {"(network)and(slow)", true, false, false},
      {"  not  not slow ", true, true, false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(selects(c.text, both), c.both);
    EXPECT_EQ(selects(c.text, only_slow), c.only_slow);
    EXPECT_EQ(selects(c.text, none), c.none);
  }
  // A tag is a whole word: `slo` is not `slow`.
  EXPECT_FALSE(selects("slo", both));
}

TEST(TagExpression, SaysWhyATextDoesNotRead) {
  // A comma doesn't separate words, so `slow,network` is refused as one word.
  const std::array<std::pair<std::string_view, std::string_view>, 8> cases{{
      {"", "is empty"},
      {"   ", "is empty"},
      {"slow and", "ends where a tag belongs"},
      {"or slow", "has `or` where a tag belongs"},
      {"(slow", "lacks a `)`"},
      {"slow)", "has `)` where an operator or the end belongs"},
      {"slow network", "has `network` where an operator or the end belongs"},
      {"slow,network", "has `slow,network`, which is no tag"},
  }};
  for (const auto& [text, reason] : cases) {
    const auto parsed = TagExpression::parse(text);
    // Stops before std::get, which would throw if the text had parsed.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
    EXPECT_EQ(std::get<std::string>(parsed), reason) << text;
  }
}

}  // namespace
}  // namespace runner
