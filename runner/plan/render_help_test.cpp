/*
 * Checks the rendered help in two ways: the real option table against a golden file, and single
 * made-up options against exact strings. The golden file catches any change of wording, while the
 * made-up rows show which layout rule broke.
 */
#include "runner/plan/render_help.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/plan/option_spec.hpp"
#include "testing/golden_file.hpp"

namespace runner {
namespace {

TEST(RenderHelp, MatchesGoldenFile) {
  test_support::expect_golden(
      TESTDATA_DIR "/help.txt",
      render_help("target/debug/new_alarm_intake.exe", runner_option_specs()));
}

TEST(RenderHelp, LayoutRule) {
  struct Row {
    const char* name;
    OptionSpec option;
    std::string rendered;
  };
  // Wider than the 54 characters of a row, so the word must stay whole on a row of its own,
  // between "a" and "b".
  const std::string long_word(60, 'w');
  const std::string long_description = "a " + long_word + " b";
  // The 24 of the second row are 8 spaces, two dashes, 13 letters and one space.
  const std::vector<Row> rows = {
      {"short only, no value", {"x", "", "", "Plain", false}, "    -x                  Plain"},
      {"row of exactly 24 breaks",
       {"", "abcdefghijklm", "", "D", false},
       "        --abcdefghijklm \n                        D"},
      {"long word alone, never split",
       {"", "w", "", long_description, false},
       "        --w             a\n                        " + long_word +
           "\n                        b"},
      {"carriage returns, blank lines and trimming",
       {"", "cr", "", "  one\r\n\r\n  two  \n", false},
       "        --cr            one\n                        two"},
      {"no description", {"", "bare", "", "", false}, "        --bare          "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const OptionSpec specs[] = {row.option};
    const std::string help = render_help("p", specs);
    const std::string head = "Usage: p [OPTIONS] [FILTERS...]\n\nOptions:\n";
    ASSERT_TRUE(help.starts_with(head));
    // Cuts out the text between the head and the fixed explanation, which is just the one option
    // row.
    EXPECT_EQ(help.substr(head.size(), help.find("\n\n\nThe FILTER") - head.size()), row.rendered);
  }
}

TEST(RenderHelp, HiddenOptionsAreLeftOut) {
  const std::string help = render_help("...", runner_option_specs());
  EXPECT_TRUE(help.starts_with("Usage: ... [OPTIONS] [FILTERS...]\n"));
  // The explanation mentions --no-capture, which does not match this spelling.
  EXPECT_EQ(help.find("--nocapture"), std::string::npos);
}

}  // namespace
}  // namespace runner
