/*
 * Checks the strings, paths and environment data a child process would be started with, without
 * starting one. Most tests run a table of rows through one function and compare the whole result,
 * so a single wrong quote or backslash shows up. Two quoting conventions are covered separately,
 * cmd.exe's for batch files and the C runtime's for other programs, because the same argument
 * needs different text under each. The environment and program search tests pass their platform
 * rules in as parameters, and file existence comes from a fixed list.
 */
#include "platform/windows_command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_environment.hpp"
#include "platform/program_search.hpp"

namespace platform {
namespace {

// A batch file's arguments are read by cmd.exe: quoted where it would act on them, refused
// where no quoting keeps them whole and inert.
TEST(WindowsCommandLine, QuotesBatchArgumentsByCmdRulesAndRefusesUnsafeOnes) {
  // An expected value of nullopt means the whole command line is refused, not just the one
  // argument.
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> expected;
  };
  // Stops just short of the quote that closes the whole command, so each accepted row has to add
  // it after its arguments.
  const std::string head = R"(cmd.exe /d /e:ON /v:OFF /c ""C:\t\x.bat")";
  // In the "empty" row the three quotes are the argument's own pair and then the outer closing
  // one. A trailing backslash, as in a\b\, is not doubled here, unlike under the C runtime's
  // rules. The "percent" row puts a good argument first, so a line already partly built must still
  // be dropped.
  const Row rows[] = {
      {"none", {}, head + "\""},
      {"plain words stay bare",
       {"abc", "C:/p-1.txt", R"(a\b\)"},
       head + R"( abc C:/p-1.txt a\b\")"},
      {"empty", {""}, head + R"( """)"},
      {"command separator", {"a&echo INJECTED"}, head + R"( "a&echo INJECTED"")"},
      {"redirection, pipe, caret, parentheses", {"<a|b>^(c)"}, head + " \"<a|b>^(c)\"\""},
      {"blank and non-ASCII", {"\xc3\xa9 t"}, head + " \"\xc3\xa9 t\"\""},
      {"non-ASCII alone stays bare", {"\xc3\xa9"}, head + " \xc3\xa9\""},
      {"percent", {"ok", "%USERPROFILE%"}, std::nullopt},
      {"double quote", {R"(q"uote)"}, std::nullopt},
      {"line end", {"a\nb"}, std::nullopt},
      {"carriage return", {"a\rb"}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(windows_batch_command_line(R"(C:\t\x.bat)", row.arguments), row.expected);
  }
  // The script path passes the same check as the arguments, so a percent sign in a directory name
  // is enough for a refusal.
  EXPECT_EQ(windows_batch_command_line(R"(C:\100%\x.bat)", {}), std::nullopt);
  EXPECT_TRUE(is_batch_file("C:/t/x.BAT"));
  EXPECT_TRUE(is_batch_file("x.cmd"));
  EXPECT_FALSE(is_batch_file("x.exe"));
  // Shorter than the four characters an extension takes; without the length check, size() - 4
  // would wrap round and substr would throw.
  EXPECT_FALSE(is_batch_file("bat"));
}

TEST(WindowsCommandLine, QuotesByTheCRuntimeConvention) {
  struct Row {
    const char* name;
    std::string argument;
    std::string expected;
  };
  const Row rows[] = {
      {"plain", "abc", "abc"},
      {"empty", "", R"("")"},
      {"blank", "a b", R"("a b")"},
      {"tab", "a\tb", "\"a\tb\""},
      {"quote", R"(a"b)", R"(a\"b)"},
      {"backslashes not before a quote stay", R"(a\\b\)", R"(a\\b\)"},
      {"backslashes before a quote double", R"(a\\"b)", R"(a\\\\\"b)"},
      {"trailing backslash with blank", R"(a b\)", R"("a b\\")"},
      {"two trailing backslashes with blank", R"(a b\\)", R"("a b\\\\")"},
      {"quote and blank", R"(say "hi" now)", R"("say \"hi\" now")"},
      {"msys path", "C:/Program Files/Git/gsd-plan-phase 19",
       R"("C:/Program Files/Git/gsd-plan-phase 19")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Fresh for each row, because the function appends to what the string already holds.
    std::string line;
    append_windows_argument(line, row.argument);
    EXPECT_EQ(line, row.expected);
  }
}

TEST(WindowsCommandLine, QuotesProgramAndSeparatesArguments) {
  // The empty argument must appear as a pair of quotes, or the child would receive two arguments
  // instead of three.
  EXPECT_EQ(windows_command_line(R"(C:\dir x\vesk.exe)", {"new-alarm", "", "a b"}),
            R"("C:\dir x\vesk.exe" new-alarm "" "a b")");
}

TEST(ChildEnvironment, OverridesReplaceInPlaceOrAppend) {
  const EnvironmentEntries base = {{"Path", "x"}, {"HOME", "/h"}};
  // With true, names are compared without regard to case: "PATH" hits "Path", which keeps its
  // spelling and its place and takes the new value. With false they are two variables, and the
  // override goes to the end.
  EXPECT_EQ(apply_environment_overrides(base, {{"PATH", "y"}, {"NEW", "1"}}, true),
            (EnvironmentEntries{{"Path", "y"}, {"HOME", "/h"}, {"NEW", "1"}}));
  EXPECT_EQ(apply_environment_overrides(base, {{"PATH", "y"}}, false),
            (EnvironmentEntries{{"Path", "x"}, {"HOME", "/h"}, {"PATH", "y"}}));
}

TEST(ChildEnvironment, WindowsBlockIsDoubleNulTerminatedUtf16) {
  // The length 9 is four units for "A=1" and its NUL, four for the second entry and its NUL, and
  // one closing NUL. It has to be given, since a string built from the bare pointer would end at
  // the first NUL.
  EXPECT_EQ(windows_environment_block({{"A", "1"}, {"B", "\xc3\xa9"}}),
            std::u16string(u"A=1\0B=\u00e9\0\0", 9));
  EXPECT_EQ(windows_environment_block({}), std::u16string(2, u'\0'));
}

TEST(ProgramSearch, AppliesTheSuffixAndSearchRules) {
  using std::filesystem::path;
  const std::vector<path> existing = {"/d/tool.exe", "/bin2/run.exe", "/bin3/run.exe", "/bin2/a.b",
                                      "/x/y"};
  const auto exists = [&](const path& p) {
    return std::find(existing.begin(), existing.end(), p) != existing.end();
  };
  // Neither the empty entry nor "/bin1" leads to a listed file, so the search has to go on past
  // them. "/bin2" and "/bin3" both hold run.exe, which shows that the earlier directory wins.
  const std::vector<path> dirs = {"", "/bin1", "/bin2", "/bin3"};
  struct Row {
    const char* name;
    path program;
    std::string_view suffix;
    std::optional<path> expected;
  };
  // A program given with a directory is returned even if it is not in the list, as "/d/TOOL.EXE"
  // and the suffixless "/d/tool" show. Only a bare name that no directory holds gives nullopt.
  const Row rows[] = {
      {"suffix already there, any case", "/d/TOOL.EXE", ".exe", path("/d/TOOL.EXE")},
      {"suffix added when that file exists", "/d/tool", ".exe", path("/d/tool.exe")},
      {"unchanged when suffixed file is missing", "/x/y", ".exe", path("/x/y")},
      {"no suffix on POSIX", "/d/tool", "", path("/d/tool")},
      {"bare name: first dir that has it", "run", ".exe", path("/bin2/run.exe")},
      {"bare name with a dot gets no suffix", "a.b", ".exe", path("/bin2/a.b")},
      {"bare name nowhere", "missing", ".exe", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(resolve_program(row.program, row.suffix, dirs, exists), row.expected);
  }
}

TEST(ProgramSearch, SplitsSearchPathKeepingEmptyEntries) {
  // Two separators in a row must yield an empty path between them, not be merged into one.
  EXPECT_EQ(split_search_path("a;;b", ';'), (std::vector<std::filesystem::path>{"a", "", "b"}));
}

}  // namespace
}  // namespace platform
