/*
 * Pins down which lines match and the exact words of each mismatch. `outcome` flattens an optional
 * LineMismatch into one string, so that a table row can state line number and message together;
 * the tests for exact line ends and for leading lines use it too. Searching for one line and
 * reading patterns from text are checked on their results directly.
 */
#include "toolcheck/line_patterns.hpp"

#include <gtest/gtest.h>

#include <string>

namespace toolcheck {
namespace {

// What match_lines says: "(matches)" or the mismatch's line and message.
std::string outcome(const std::optional<LineMismatch>& mismatch) {
  // The number stands apart from the message because an invalid regex's message names no line,
  // although its mismatch reports 1.
  return mismatch ? std::to_string(mismatch->line) + " | " + mismatch->message : "(matches)";
}

TEST(LinePatterns, MatchLineByLineAndPointAtTheFirstLineThatDiffers) {
  struct Row {
    const char* name;
    std::string text;
    LinePatterns expected;
    std::string outcome;
  };
  const std::vector<Row> rows = {
      {"literal, regex and glob",
       "total 3\ntook 15 ms\nout/a.txt\n",
       {"total 3", re(R"(took \d+ ms)"), glob("*/?.txt")},
       "(matches)"},
      {"a regex is anchored at both ends",
       "took 15 ms!\n",
       {re(R"(took \d+ ms)")},
       R"(1 | line 1: expected a line matching the regex "took \d+ ms", got "took 15 ms!")"},
      {"a glob is anchored at both ends",
       "a.txt.bak\n",
       {glob("*.txt")},
       R"(1 | line 1: expected a line matching the glob "*.txt", got "a.txt.bak")"},
      {"an escaped glob byte is literal",
       "a*b\naxb\n",
       {glob(R"(a\*b)"), glob(R"(a\*b)")},
       R"(2 | line 2: expected a line matching the glob "a\*b", got "axb")"},
      {"a literal line is compared whole",
       "one\ntwo\n",
       {"one", "tw"},
       R"(2 | line 2: expected "tw", got "two")"},
      {"the text ends too soon",
       "one\n",
       {"one", "two"},
       R"(2 | line 2: expected "two", got the end of the text)"},
      {"the text goes on",
       "one\ntwo\n",
       {"one"},
       R"(2 | line 2: expected the end of the text, got "two")"},
      {"no lines for an empty text", "", {}, "(matches)"},
      {"a last line without line end is a line", "one\ntwo", {"one", "two"}, "(matches)"},
      {"CR LF reads as LF", "one\r\ntwo\r\n", {"one", "two"}, "(matches)"},
      {"a lone CR stays", "one\r", {"one"}, R"(1 | line 1: expected "one", got "one\r")"},
      {"any lines, none among them", "begin\nend\n", {"begin", any_lines(), "end"}, "(matches)"},
      {"any lines, several", "begin\n1\n2\nend\n", {"begin", any_lines(), "end"}, "(matches)"},
      {"any lines at the end", "begin\n1\n", {"begin", any_lines()}, "(matches)"},
      {"any lines, the furthest failure is shown",
       "begin\n1\nmiddle\n2\nend!\n",
       {"begin", any_lines(), "middle", any_lines(), "end"},
       R"(5 | line 5: expected "end", got "end!")"},
      {"any lines, the last line never comes",
       "begin\n1\n2\n",
       {"begin", any_lines(), "end"},
       R"(3 | line 3: expected "end", got "2")"},
      {"an invalid regex says so",
       "x\n",
       {"x", re("(")},
       "1 | the regex \"(\" is not valid: " + *re("(").error()},
      {"control bytes are escaped",
       "a\tb\x01\n",
       {"a b"},
       R"(1 | line 1: expected "a b", got "a\tb\x01")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(outcome(match_lines(row.text, row.expected)), row.outcome);
  }
}

TEST(LinePatterns, ExactLineEndsSeeTheCarriageReturn) {
  EXPECT_EQ(outcome(match_lines("one\r\n", {"one"}, LineEnds::Exact)),
            R"(1 | line 1: expected "one", got "one\r")");
  // The CR belongs to the line here, so the literal has to carry it.
  EXPECT_EQ(outcome(match_lines("one\r\n", {"one\r"}, LineEnds::Exact)), "(matches)");
}

TEST(LinePatterns, FirstLinesAndOneLine) {
  const std::string text = "usage: greet [options] name\n  --loud  shout\n";
  EXPECT_EQ(outcome(match_first_lines(text, {"usage: greet [options] name"})), "(matches)");
  EXPECT_EQ(
      outcome(match_first_lines(text, {glob("usage: * NAME")})),
      R"(1 | line 1: expected a line matching the glob "usage: * NAME", got "usage: greet [options] name")");
  // The regex has to cover the whole line, hence the leading `\s+`.
  EXPECT_EQ(find_line(text, re(R"(\s+--loud\s+shout)")), std::nullopt);
  // Being part of a line is not enough: "--loud" occurs in the second line but is not all of it.
  EXPECT_EQ(find_line(text, "--loud"), std::optional<std::string>(R"(no line "--loud")"));
  EXPECT_EQ(find_line(text, glob("*--quiet*")),
            std::optional<std::string>(R"(no line matching the glob "*--quiet*")"));
}

TEST(LinePatterns, ReadFromText) {
  const LinePatterns patterns =
      parse_line_patterns("total 3\ntook \\d+ ms (re)\n*.txt (glob)\n...\n... (literal)\n");
  // Stops the test on a wrong count; with more than five patterns the loop below would index past
  // `kinds` and `texts`.
  ASSERT_EQ(patterns.size(), 5u);
  const LinePattern::Kind kinds[] = {LinePattern::Kind::Literal, LinePattern::Kind::Regex,
                                     LinePattern::Kind::Glob, LinePattern::Kind::AnyLines,
                                     LinePattern::Kind::Literal};
  // any_lines() has an empty text, and the last line loses its suffix, which leaves a literal
  // "...".
  const char* texts[] = {"total 3", "took \\d+ ms", "*.txt", "", "..."};
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(patterns[i].kind(), kinds[i]);
    EXPECT_EQ(patterns[i].text(), texts[i]);
  }
}

}  // namespace
}  // namespace toolcheck
