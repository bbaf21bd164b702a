#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace runner {

// A test's tags as its marker gives them (runner::tags): views of texts with static storage,
// each of letters, digits, '_', '-', '.' and ':'. Empty for a test without tags.
struct TestTags {
  std::span<const std::string_view> items;

  bool empty() const { return items.empty(); }
  bool contains(std::string_view tag) const {
    return std::find(items.begin(), items.end(), tag) != items.end();
  }
  friend bool operator==(const TestTags& a, const TestTags& b) {
    return std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end());
  }
};

// Whether `c` may stand in a tag.
constexpr bool is_tag_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

// A selection by tags (TEST_TAGS): tags joined by `and`, `or` and `not`, with parentheses;
// `not` binds closest, then `and`, then `or`. Words are separated by spaces or parentheses.
class TagExpression {
 public:
  // The expression of `text`, or the one-line reason it does not read.
  static std::variant<TagExpression, std::string> parse(std::string_view text);

  bool matches(const TestTags& tags) const;

  friend bool operator==(const TagExpression&, const TagExpression&) = default;

 private:
  // Postfix: a tag pushes whether the test has it; the operators combine the values on top.
  struct Step {
    enum class Kind { Tag, Not, And, Or };
    Kind kind = Kind::Tag;
    std::string tag;

    friend bool operator==(const Step&, const Step&) = default;
  };
  std::vector<Step> m_steps;
};

}  // namespace runner
