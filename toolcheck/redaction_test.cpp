/*
 * Checks the text that Redactions::apply() and redact_durations() give back, as tables of input
 * and expected output. Each test walks its rows under a SCOPED_TRACE, so a failing row is reported
 * by name and the rows after it still run. Rows that need rules build their own Redactions by
 * chaining on a temporary, so no state passes from one row or test to the next.
 */
#include "toolcheck/redaction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace toolcheck {
namespace {

TEST(Redactions, ReplaceWhatVariesAndNothingElse) {
  struct Row {
    const char* name;
    std::string_view text;
    std::string_view expected;
  };
  // The micro sign is written as its two UTF-8 bytes; a hex escape runs on over hex digits, and
  // the 's' ends the last one. In "1.2.3s" neither "2.3s" nor "3s" can start a duration, since a
  // '.' stands before each.
  const Row rows[] = {
      {"seconds with a fraction", "finished in 0.12s\n", "finished in [DURATION]\n"},
      {"milliseconds after a blank", "took 15 ms.", "took [DURATION]."},
      {"whole seconds after a blank", "3 s left", "[DURATION] left"},
      {"nano and micro seconds", "1ns 2us 3\xC2\xB5s", "[DURATION] [DURATION] [DURATION]"},
      {"a number without a unit stays", "exit 3, 12 files", "exit 3, 12 files"},
      {"a unit that is only a word's start stays", "3 seconds, 2 sheep, 5msgs",
       "3 seconds, 2 sheep, 5msgs"},
      {"digits inside a word stay", "v1.2s x86s abc3s", "v1.2s x86s abc3s"},
      {"a version's last part stays", "1.2.3s", "1.2.3s"},
      {"two blanks are no duration", "4  s", "4  s"},
      {"the exe suffix ends a word", "vesk.exe: usage\nC:\\b\\vesk.exe",
       "vesk: usage\nC:\\b\\vesk"},
      {"the exe suffix inside a word stays", "file.exec a.exe_b", "file.exec a.exe_b"},
      {"duration after an exe", "vesk.exe 2ms", "vesk [DURATION]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Redactions().apply(row.text), row.expected);
  }
}

// A text that ends where a duration could go on (a view cut out of a longer one): the rule
// reads nothing past its end, and a duration that ends the text is still one.
TEST(Redactions, ReadNothingPastTheEndOfTheText) {
  struct Row {
    const char* name;
    std::string_view text;
    std::string_view expected;
  };
  // The second argument cuts the view inside a longer literal, so the bytes past its end exist and
  // would complete a duration: at length 8, "took 5 ms" stops at "took 5 m" with the 's' still
  // behind it. In the last row the cut makes a duration instead: "5msgs" would stay, "5ms" does
  // not.
  const Row rows[] = {
      {"ends after the digits", std::string_view("took 5 ms", 6), "took 5"},
      {"ends after the blank", std::string_view("took 5 ms", 7), "took 5 "},
      {"ends inside the unit", std::string_view("took 5 ms", 8), "took 5 m"},
      {"ends after the point", std::string_view("took 5.5s", 7), "took 5."},
      {"ends right after the unit", std::string_view("took 5msgs", 8), "took [DURATION]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(redact_durations(row.text), row.expected);
  }
}

// Literals come first, in their order, then patterns, then the fixed rules: a literal that
// holds a duration or an .exe is replaced before those rules could split it.
TEST(Redactions, ApplyLiteralsThenPatternsThenTheFixedRules) {
  struct Row {
    const char* name;
    Redactions redactions;
    std::string_view text;
    std::string_view expected;
  };
  // Order decides these results. If "/b" came before "/b/bin/vesk", the text would become
  // "[B]/bin/vesk" and [TOOL] would find nothing. In the last row "id-7" is already "[ID]" when
  // the pattern runs, which leaves only "id-8" for it.
  const Row rows[] = {
      {"every occurrence of a literal", Redactions().literal("/tmp/.tmpAb12Cd", "[SCRATCH]"),
       "/tmp/.tmpAb12Cd/a and /tmp/.tmpAb12Cd", "[SCRATCH]/a and [SCRATCH]"},
      {"literals in order", Redactions().literal("/b/bin/vesk", "[TOOL]").literal("/b", "[B]"),
       "/b/bin/vesk in /b", "[TOOL] in [B]"},
      {"a literal holding an exe and a duration",
       Redactions().literal("C:\\t 1s\\vesk.exe", "[TOOL]"), "C:\\t 1s\\vesk.exe 1s",
       "[TOOL] [DURATION]"},
      {"an empty literal is ignored", Redactions().literal("", "[X]"), "abc", "abc"},
      {"a pattern with a group", Redactions().pattern("pid ([0-9]+)", "pid [PID]"),
       "pid 4711 and pid 12", "pid [PID] and pid [PID]"},
      {"literal before pattern", Redactions().literal("id-7", "[ID]").pattern("id-[0-9]", "[N]"),
       "id-7 id-8", "[ID] [N]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.redactions.apply(row.text), row.expected);
  }
}

}  // namespace
}  // namespace toolcheck

namespace toolcheck {
namespace {

// The issue's own case: a tool whose data holds durations and ".exe" keeps them when asked.
TEST(Redactions, DefaultRulesTurnOffOneByOneOrAll) {
  const std::string_view text = "setup.exe took 3 s, retry in 10ms";
  struct Row {
    const char* name;
    Redactions redactions;
    std::string_view expected;
  };
  // without_defaults() leaves literals working, so "setup" is still replaced while ".exe" and both
  // durations stay. The last row shows that append() carries over the turned-off rules as well as
  // the replacements.
  const Row rows[] = {
      {"defaults", Redactions(), "setup took [DURATION], retry in [DURATION]"},
      {"no exe suffix", Redactions().without(DefaultRedaction::ExeSuffix),
       "setup.exe took [DURATION], retry in [DURATION]"},
      {"no durations", Redactions().without(DefaultRedaction::Durations),
       "setup took 3 s, retry in 10ms"},
      {"none", Redactions().without_defaults(), text},
      {"none, a rule of the test's own still applies",
       Redactions().without_defaults().literal("setup", "[S]"), "[S].exe took 3 s, retry in 10ms"},
      {"turned off by an appended set", Redactions().append(Redactions().without_defaults()), text},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.redactions.apply(text), row.expected);
  }
  // A turned-off ScratchPath or ToolPath rule cannot be seen in apply() here, because the kit adds
  // those literals; uses() is asked instead. Turning one off must leave the other on.
  EXPECT_FALSE(
      Redactions().without(DefaultRedaction::ScratchPath).uses(DefaultRedaction::ScratchPath));
  EXPECT_TRUE(Redactions().without(DefaultRedaction::ScratchPath).uses(DefaultRedaction::ToolPath));
}

}  // namespace
}  // namespace toolcheck
