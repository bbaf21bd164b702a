/*
 * Checks how expected lines in a case file are rewritten from a tool's real output, first on plain
 * text and then through files on disk. The table test hands text, output and end straight to the
 * rewriting function, then parses the result and matches it against the same output. The last two
 * tests write a case file to a scratch directory and run its cases under scoped settings. One
 * expects the file itself to change, the other expects the new text beside it.
 */
#include "toolcheck/case_update.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "toolcheck/case_run.hpp"
#include "toolcheck/kit_test_support.hpp"

namespace toolcheck {
namespace {

using test_support::ScopedScratchBase;
using test_support::ScopedToolCheckSettings;

TEST(CaseUpdate, RewritesTheBlockKeepingLinesThatStillMatch) {
  struct Row {
    const char* name;
    std::string_view body;
    std::string_view out;
    std::string_view err;
    // Given in the order status, signalled, timed_out, so {1, true, false} is an end by a signal.
    StepEnd end;
    // Just the expected lines of the step; the text around them is the same for every row and is
    // added below.
    std::string_view expected;
  };
  // In the first row "id 42" still matches the regex line, so that line stays as written; "old"
  // gives way to "new", "more" is added, and "! gone" goes because the error output is empty.
  const Row rows[] = {
      {"matching patterns stay, the rest is the output",
       "  id \\d+ (re)\n  old\n  ! gone\n",
       "id 42\nnew\nmore\n",
       "",
       {0, false, false},
       "  id \\d+ (re)\n  new\n  more\n"},
      {"a status that still holds stays",
       "  x\n  [failed]\n",
       "y\n",
       "bad\n",
       {3, false, false},
       "  y\n  ! bad\n  [failed]\n"},
      {"a status that no longer holds is the new one",
       "  [2]\n",
       "",
       "",
       {5, false, false},
       "  [5]\n"},
      {"status 0 needs no line", "  [2]\n", "", "", {0, false, false}, ""},
      {"an end by a signal", "", "", "", {1, true, false}, "  [signal]\n"},
      {"lines that would read as something else are escaped",
       "",
       "$ x\n[3]\n[1,2]\nend \\ \n...\na (re)\n",
       "! e\n",
       {0, false, false},
       "  \\x24 x (esc)\n  \\x5b3] (esc)\n  [1,2]\n  end \\\\\\x20 (esc)\n"
       "  \\x2e\\x2e\\x2e (esc)\n  a (re) (esc)\n  ! ! e\n"},
      {"control bytes and a missing line end",
       "",
       "a\tb\nlast",
       "",
       {0, false, false},
       "  a\\x09b (esc)\n  last (no-eol)\n"},
      {"any lines give way to the output",
       "  ...\n  b\n",
       "a\nb\n",
       "",
       {0, false, false},
       "  a\n  b\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The case "other" comes first with a step of its own, so a rewrite that took the first step
    // in the file instead of looking up the name would show. The input line and the prose after
    // the block must survive too.
    const std::string text = "Prose stays.\n= other\n  $ t\n  kept\n= this\n  $ t 'a'\n  < in\n" +
                             std::string(row.body) + "after\n";
    const std::optional<std::string> updated =
        updated_case_text(text, "this", 0, row.out, row.err, row.end);
    ASSERT_TRUE(updated);
    EXPECT_EQ(*updated, "Prose stays.\n= other\n  $ t\n  kept\n= this\n  $ t 'a'\n  < in\n" +
                            std::string(row.expected) + "after\n");
    // What was written reads back as what the tool gave.
    const std::vector<Case> cases = parse_case_file(*updated);
    // ASSERT rather than EXPECT, since the lines below index cases[1] and its first step.
    ASSERT_EQ(cases.size(), 2u);
    ASSERT_FALSE(cases[1].error) << cases[1].error->message;
    EXPECT_EQ(match_block(row.out, cases[1].steps[0].out), std::nullopt);
    EXPECT_EQ(match_block(row.err, cases[1].steps[0].err), std::nullopt);
    // Covers a kept status as well as a new one: "[failed]" must hold for status 3, and an absent
    // status line for status 0.
    EXPECT_TRUE(status_holds(cases[1].steps[0].status, row.end));
  }
}

TEST(CaseUpdate, FindsNoStepThatIsGone) {
  // Three ways to have no such step: no case of that name, an index one past the only step (they
  // count from 0), and a case that has a %dir line but no run step.
  EXPECT_EQ(updated_case_text("= a\n  $ t\n", "b", 0, "", "", {}), std::nullopt);
  EXPECT_EQ(updated_case_text("= a\n  $ t\n", "a", 1, "", "", {}), std::nullopt);
  EXPECT_EQ(updated_case_text("= a\n  %dir x\n", "a", 0, "", "", {}), std::nullopt);
}

// A run in the update mode rewrites each failing step of the file and passes; the steps of two
// cases of one file both land, whatever the other's rewrite did to the line numbers.
TEST(CaseUpdate, AnUpdatingRunRewritesTheCaseFile) {
  // Declared before the scoped guards, so it is destroyed after them.
  ScratchDir dir = test_support::make_scratch();
  const ScopedScratchBase base(dir.path());
  runner::ToolCheckSettings updating;
  updating.update_golden = true;
  const ScopedToolCheckSettings settings(updating);
  const std::filesystem::path file = dir.path() / "echo.t";
  // Every line ends in CR LF, and the lines the rewrite adds must do the same. "[1]" has to
  // disappear, while "one" and "! y" already match and stay.
  const std::string original =
      "= first\r\n"
      "  $ echo_both\r\n"
      "  < one\r\n"
      "  < two\r\n"
      "  one\r\n"
      "  [1]\r\n"
      "= second\r\n"
      "  $ echo_both\r\n"
      "  < x\r\n"
      "  $ echo_both\r\n"
      "  < y\r\n"
      "  ! y\r\n";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before a
  // case runs; binary mode keeps CR LF from being translated.
  std::ofstream(file, std::ios::binary) << original;
  const std::vector<Case> cases = parse_case_file(original);
  for (const Case& one : cases) {
    run_case(one, file, "echo.t");
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "= first\r\n"
            "  $ echo_both\r\n"
            "  < one\r\n"
            "  < two\r\n"
            "  one\r\n"
            "  two\r\n"
            "  ! one\r\n"
            "  ! two\r\n"
            "= second\r\n"
            "  $ echo_both\r\n"
            "  < x\r\n"
            "  x\r\n"
            "  ! x\r\n"
            "  $ echo_both\r\n"
            "  < y\r\n"
            "  y\r\n"
            "  ! y\r\n");
}

// The review mode leaves the case file alone, gathers every update of the run in <file>.new and
// fails each step it updated, naming that file.
TEST(CaseUpdate, AReviewRunWritesTheNewFileBeside) {
  ScratchDir dir = test_support::make_scratch();
  const ScopedScratchBase base(dir.path());
  runner::ToolCheckSettings updating;
  updating.update_golden = true;
  const ScopedToolCheckSettings settings(updating);
  runner::GoldenSettings review;
  review.review = true;
  const test_support::ScopedGoldenSettings golden(review);
  const std::filesystem::path file = dir.path() / "echo.t";
  // Case a has no expected lines and needs an update; case b already matches, so it shows what a
  // passing step does in this mode.
  const std::string original = "= a\n  $ echo_both <<< a\n= b\n  $ echo_both <<< b\n  b\n  ! b\n";
  std::ofstream(file, std::ios::binary) << original;
  std::vector<std::string> messages;
  for (const Case& one : parse_case_file(original)) {
    // Each run is wrapped by itself, so the abort of case a does not keep case b from running.
    messages.push_back(test_support::abort_message([&] { run_case(one, file, "echo.t"); }));
  }
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read(file), original);
  // The lines of b are there although b updated nothing, because the new file starts as a copy of
  // the whole case file.
  EXPECT_EQ(read(dir.path() / "echo.t.new"),
            "= a\n  $ echo_both <<< a\n  a\n  ! a\n= b\n  $ echo_both <<< b\n  b\n  ! b\n");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("the new expected lines are in " +
                             platform::quoted_path(dir.path() / "echo.t.new") +
                             "; review it, then rename it over the case file\n"),
            std::string::npos)
      << messages[0];
  // Nothing was updated for b, so it passes even in the review mode.
  EXPECT_EQ(messages[1], "(passed)");
}

}  // namespace
}  // namespace toolcheck
