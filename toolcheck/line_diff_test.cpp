#include "toolcheck/line_diff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toolcheck {
namespace {

// Each byte that would be invisible or garbled on a terminal shows as an escape.
TEST(LineDiff, ShowsEveryByte) {
  struct Row {
    const char* name;
    std::string expected;
    std::string actual;
    std::string diff;
  };
  const std::vector<Row> rows = {
      {"trailing blanks", "a b\n", "a b  \n", "-a b\n+a b\\x20\\x20\n"},
      {"tabs", "a b\n", "a\tb\t\n", "-a b\n+a\\tb\\t\n"},
      {"CR and other control bytes", "x\n", "x\r\n\x1b[0m\x7f\n", "-x\n+x\\r\n+\\x1b[0m\\x7f\n"},
      {"well-formed UTF-8 stays", "\xC3\xA9t\xC3\xA9\n", "\xE2\x82\xAC \xF0\x9F\x98\x80\n",
       "-\xC3\xA9t\xC3\xA9\n+\xE2\x82\xAC \xF0\x9F\x98\x80\n"},
      {"invalid UTF-8, byte by byte", "ok\n",
       "\xC3(\n\xE2\x82\n\xC0\xAF\n\xED\xA0\x80\n\xF4\x90\x80\x80\n\xC2\x85\n",
       "-ok\n+\\xc3(\n+\\xe2\\x82\n+\\xc0\\xaf\n+\\xed\\xa0\\x80\n+\\xf4\\x90\\x80\\x80\n"
       "+\\xc2\\x85\n"},
      {"no line end", "a\n", "a", "-a\n+a (no line end)\n"},
      {"NUL and the last C0 control", "x\n", std::string("\x00\x1f\n", 3), "-x\n+\\x00\\x1f\n"},
      {"the last C1 control escaped, the first character after kept", "x\n", "\xC2\x9F\xC2\xA0\n",
       "-x\n+\\xc2\\x9f\xC2\xA0\n"},
      {"overlong and cut-short sequences", "x\n", "\xE0\x80\x80\n\xE2\x82(\n",
       "-x\n+\\xe0\\x80\\x80\n+\\xe2\\x82(\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(line_diff(row.expected, row.actual), row.diff);
  }
  EXPECT_EQ(escaped_text("a \tb \n \x01"), "a \\tb\\x20\\n \\x01");
  EXPECT_EQ(text_block("a  \n\tb"), "| a\\x20\\x20\n| \\tb (no line end)\n");
}

// The lines both texts share line up around the changes, also in texts too long for the table
// when the change is small.
TEST(LineDiff, AlignsTheCommonLines) {
  EXPECT_EQ(line_diff("a\nb\nc\nd\n", "a\nx\nc\nd\ny\n"), " a\n-b\n+x\n c\n d\n+y\n");
  // The most lines kept in common, not the first one found.
  EXPECT_EQ(line_diff("a\nb\nc\nc\n", "c\nc\na\n"), "-a\n-b\n c\n c\n+a\n");
  // Changes eight lines apart: the lines between them line up too.
  EXPECT_EQ(line_diff("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "1\n2!\n3\n4\n5\n6\n7\n8\n9!\n10\n"),
            " 1\n-2\n+2!\n 3\n 4\n 5\n 6\n 7\n 8\n-9\n+9!\n 10\n");
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    expected += std::to_string(i) + "\n";
  }
  std::string actual = expected;
  actual.replace(actual.find("\n2500\n"), 6, "\n2500!\n");
  EXPECT_EQ(line_diff(expected, actual),
            "  ...\n 2497\n 2498\n 2499\n-2500\n+2500!\n 2501\n 2502\n 2503\n  ...\n");
}

}  // namespace
}  // namespace toolcheck
