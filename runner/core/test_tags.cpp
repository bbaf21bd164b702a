/*
 * Turns a tag expression into postfix steps once, then evaluates those steps against the tags of
 * each test. The parser holds one word of lookahead, and its rules call each other from loosest to
 * tightest binding: either, both, single. An operator's step is appended after those of its
 * operands, so evaluation needs only a stack of booleans, with no parentheses or precedence. An
 * error passes up unchanged through the rules and becomes the result in place of the expression.
 */
#include "runner/core/test_tags.hpp"

#include <cstddef>
#include <string>
#include <utility>

namespace runner {
namespace {

// Recursive descent over the words of the text; each rule appends its postfix steps.
class TagParser {
 public:
  // Loads the first word, since every rule expects its word to be in m_word already.
  explicit TagParser(std::string_view text) : m_text(text) { advance(); }

  // Step is deduced from the vector because TagExpression keeps that type private, so this class
  // can't name it.
  template <typename Step>
  std::optional<std::string> parse(std::vector<Step>& steps) {
    // Checked here so that a blank text gets its own reason instead of the one for a missing tag.
    if (m_word.empty()) {
      return "is empty";
    }
    if (std::optional<std::string> error = either(steps)) {
      return error;
    }
    // A word left over means the rules stopped early: `slow network` ends after `slow`, and
    // `slow)` leaves the parenthesis.
    if (!m_word.empty()) {
      return "has `" + std::string(m_word) + "` where an operator or the end belongs";
    }
    return std::nullopt;
  }

 private:
  // The next word: "(", ")" or a run of other characters up to a space or parenthesis.
  void advance() {
    while (m_at < m_text.size() && m_text[m_at] == ' ') {
      ++m_at;
    }
    std::size_t end = m_at;
    if (end < m_text.size() && (m_text[end] == '(' || m_text[end] == ')')) {
      ++end;
    } else {
      while (end < m_text.size() && m_text[end] != ' ' && m_text[end] != '(' &&
             m_text[end] != ')') {
        ++end;
      }
    }
    // At the end of the text this is an empty word, which the rules read as the end.
    m_word = m_text.substr(m_at, end - m_at);
    m_at = end;
  }

  template <typename Step>
  std::optional<std::string> either(std::vector<Step>& steps) {
    if (std::optional<std::string> error = both(steps)) {
      return error;
    }
    // Looping makes equal operators group from the left: `a or b or c` becomes a, b, Or, c, Or.
    while (m_word == "or") {
      advance();
      if (std::optional<std::string> error = both(steps)) {
        return error;
      }
      steps.push_back({Step::Kind::Or, {}});
    }
    return std::nullopt;
  }

  template <typename Step>
  std::optional<std::string> both(std::vector<Step>& steps) {
    if (std::optional<std::string> error = single(steps)) {
      return error;
    }
    while (m_word == "and") {
      advance();
      if (std::optional<std::string> error = single(steps)) {
        return error;
      }
      steps.push_back({Step::Kind::And, {}});
    }
    return std::nullopt;
  }

  template <typename Step>
  std::optional<std::string> single(std::vector<Step>& steps) {
    if (m_word == "not") {
      advance();
      // Recursing into single rather than either keeps `not` to the nearest operand and lets it
      // repeat, as in `not not slow`.
      if (std::optional<std::string> error = single(steps)) {
        return error;
      }
      steps.push_back({Step::Kind::Not, {}});
      return std::nullopt;
    }
    if (m_word == "(") {
      advance();
      if (std::optional<std::string> error = either(steps)) {
        return error;
      }
      if (m_word != ")") {
        return "lacks a `)`";
      }
      advance();
      return std::nullopt;
    }
    if (m_word.empty()) {
      return "ends where a tag belongs";
    }
    // `not` can't arrive here, so these are the remaining words that can't be tags.
    if (m_word == ")" || m_word == "and" || m_word == "or") {
      return "has `" + std::string(m_word) + "` where a tag belongs";
    }
    for (const char c : m_word) {
      if (!is_tag_character(c)) {
        return "has `" + std::string(m_word) + "`, which is no tag";
      }
    }
    steps.push_back({Step::Kind::Tag, std::string(m_word)});
    advance();
    return std::nullopt;
  }

  std::string_view m_text;
  std::size_t m_at = 0;
  std::string_view m_word;
};

}  // namespace

std::variant<TagExpression, std::string> TagExpression::parse(std::string_view text) {
  TagExpression expression;
  TagParser parser(text);
  if (std::optional<std::string> error = parser.parse(expression.m_steps)) {
    return *std::move(error);
  }
  return expression;
}

// For `slow and not network` the steps are slow, network, Not, And. A test tagged only slow pushes
// true and false, Not turns the top to true, and And leaves true.
bool TagExpression::matches(const TestTags& tags) const {
  std::vector<bool> values;
  for (const Step& step : m_steps) {
    switch (step.kind) {
      case Step::Kind::Tag:
        values.push_back(tags.contains(step.tag));
        break;
      case Step::Kind::Not:
        values.back() = !values.back();
        break;
      case Step::Kind::And:
      case Step::Kind::Or: {
        const bool right = values.back();
        values.pop_back();
        values.back() =
            step.kind == Step::Kind::And ? values.back() && right : values.back() || right;
        break;
      }
    }
  }
  // A successful parse leaves exactly one value here; the stack must not be empty, so the steps
  // have to come from parse.
  return values.back();
}

}  // namespace runner
