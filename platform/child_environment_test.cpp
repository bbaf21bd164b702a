/*
 * Pins down how an environment block is ordered and encoded, and which entries a removal drops.
 * The table-driven tests name the current row through SCOPED_TRACE, so a failure tells which row
 * broke. Blocks are compared whole, so separators and closing NULs count as much as the order.
 */
#include "platform/child_environment.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Each string gets its own NUL and the list one more: A=2 and b=1 become A=2, NUL, b=1, NUL, NUL.
// An empty list gives a single NUL, unlike the two that windows_environment_block writes for no
// entries.
std::u16string block_of(std::initializer_list<const char16_t*> strings) {
  std::u16string block;
  for (const char16_t* text : strings) {
    block += text;
    block += u'\0';
  }
  block += u'\0';
  return block;
}

TEST(ChildEnvironment, WindowsBlockIsSortedByUpperCasedName) {
  struct Row {
    const char* name;
    EnvironmentEntries entries;
    std::u16string expected;
  };
  // In the last row U+1F600 is stored as 0xD83D 0xDE00, and 0xD83D is below 0xFF41, so it comes
  // first although its code point is higher.
  const Row rows[] = {
      {"appended override goes to its place",
       {{"PATH", "p"}, {"TEMP", "t"}, {"HOME", "h"}},
       block_of({u"HOME=h", u"PATH=p", u"TEMP=t"})},
      {"case is ignored", {{"b", "1"}, {"A", "2"}, {"c", "3"}}, block_of({u"A=2", u"b=1", u"c=3"})},
      // Upper-cased, '_' (0x5F) sorts after every letter, where lower case would put it before.
      {"underscore after letters", {{"a_b", "1"}, {"AZ", "2"}}, block_of({u"AZ=2", u"a_b=1"})},
      {"shorter name first",
       {{"PATHEXT", "x"}, {"PATH", "p"}},
       block_of({u"PATH=p", u"PATHEXT=x"})},
      {"the name alone decides",
       {{"A", "z"}, {"A_", "a"}, {"A", "a"}},
       block_of({u"A=z", u"A=a", u"A_=a"})},
      {"equal names keep their order", {{"x", "1"}, {"X", "2"}}, block_of({u"x=1", u"X=2"})},
      {"drive entries first", {{"A", "1"}, {"=C:", "C:\\dir"}}, block_of({u"=C:=C:\\dir", u"A=1"})},
      {"Latin-1 letters",
       {{"\xc3\xa9", "1"}, {"\xc3\x89Z", "2"}, {"\xc3\x8a", "3"}},
       block_of({u"\u00e9=1", u"\u00c9Z=2", u"\u00ca=3"})},
      {"code unit order beyond the BMP",
       {{"\xef\xbd\x81", "1"}, {"\xf0\x9f\x98\x80", "2"}},
       block_of({u"\U0001F600=2", u"\uFF41=1"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(windows_environment_block(row.entries), row.expected);
  }
}

// Values read from a Windows environment come as generalised UTF-8; a lone surrogate in one
// must reach the child as that surrogate, not as U+FFFD.
TEST(ChildEnvironment, WindowsBlockGivesLoneSurrogatesBack) {
  const std::u16string expected{u'V', u'=', u'a', 0xD800, u'b', 0, 0};
  // The bytes ED A0 80 encode 0xD800. The b needs a literal of its own, or the \x80 escape would
  // take it as another hex digit.
  EXPECT_EQ(windows_environment_block({{"V",
                                        "a\xED\xA0\x80"
                                        "b"}}),
            expected);
}

TEST(ChildEnvironment, RemovalTakesOutEveryEntryOfTheName) {
  struct Row {
    const char* name;
    bool ignore_case;
    std::vector<std::string> names;
    EnvironmentEntries expected;
  };
  // The mixed case of Path lets PATH miss it when case counts and match it when case is ignored.
  const EnvironmentEntries base = {{"HOME", "/h"}, {"Path", "/p"}, {"XDG_CONFIG_HOME", "/c"}};
  const std::vector<Row> rows = {
      {"nothing named", false, {}, base},
      {"one of them", false, {"XDG_CONFIG_HOME"}, {{"HOME", "/h"}, {"Path", "/p"}}},
      {"absent name", false, {"TERM"}, base},
      {"case matters on POSIX", false, {"PATH"}, base},
      {"case ignored on Windows", true, {"PATH", "home"}, {{"XDG_CONFIG_HOME", "/c"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(remove_environment_entries(base, row.names, row.ignore_case), row.expected);
  }
}

}  // namespace
}  // namespace platform
