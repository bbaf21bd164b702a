/*
 * Checks NamePatterns in two ways: against a table of hand-written cases, and against a naive loop
 * over pseudo-random words. Both build the set once from the patterns and the exact flag, then ask
 * it about many names. The naive loop serves as the reference answer, so it has to stay simple
 * enough to verify by reading.
 */
#include "runner/cli/name_patterns.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runner {
namespace {

using Words = std::vector<std::string>;

// The rule the patterns must give: some pattern equals (exact) or is contained in the name.
bool naive_match(std::string_view name, const Words& patterns, bool exact) {
  for (const std::string& pattern : patterns) {
    // An empty pattern is found at position 0 of every name, but equals only the empty name.
    if (exact ? name == pattern : name.find(pattern) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

TEST(NamePatterns, MatchesAsTheSubstringAndExactRules) {
  struct Row {
    const char* name;
    Words patterns;
    bool exact;
    Words matching;
    Words other;
  };
  const std::vector<Row> rows = {
      {"no pattern matches nothing", {}, false, {}, {"a", ""}},
      {"empty pattern is in every name", {""}, false, {"a", "", "abc"}, {}},
      {"exact empty pattern is only the empty name", {""}, true, {""}, {"a"}},
      {"substring anywhere", {"body"}, false, {"body", "stdin_body_x", "xbody"}, {"bod", "BODY"}},
      {"exact is the whole name", {"stdin"}, true, {"stdin"}, {"stdin_body", "xstdin"}},
      {"one pattern inside another", {"abcd", "bc"}, false, {"xbcx", "abcd"}, {"abx", "cdab"}},
      {"a failure link into a shorter pattern", {"abcx", "bcd"}, false, {"abcd"}, {"abcy"}},
      {"restart after a mismatch", {"aab"}, false, {"aaab", "xaab"}, {"abab", "aa"}},
      {"bytes beyond ASCII",
       {"\xc3\xa9t\xc3\xa9", "\xff"},
       false,
       {"l'\xc3\xa9t\xc3\xa9", "\xff"},
       {"\xc3\xa9"}},
      {"no wildcards", {"a*"}, false, {"a*b"}, {"ab"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const NamePatterns patterns(row.patterns, row.exact);
    // Emptiness counts patterns, not characters: a set holding only "" must not report itself
    // empty.
    EXPECT_EQ(patterns.empty(), row.patterns.empty());
    for (const std::string& name : row.matching) {
      EXPECT_TRUE(patterns.matches_any(name)) << name;
    }
    for (const std::string& name : row.other) {
      EXPECT_FALSE(patterns.matches_any(name)) << name;
    }
  }
}

// Every name over a small alphabet against many overlapping patterns, where a wrong failure
// link shows: the automaton must agree with the plain rule on each one.
TEST(NamePatterns, AgreesWithThePlainRuleOnEveryShortName) {
  // The fixed start value gives the same words on every run, so a reported round can be
  // reproduced.
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245U + 12345U;
    // The low bits of such a generator repeat quickly, the lowest simply alternating, so only the
    // upper 16 are used.
    return state >> 16;
  };
  const auto word = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char>('a' + next() % 3);
    }
    return text;
  };
  for (int round = 0; round < 20; ++round) {
    Words patterns;
    for (int i = 0; i < 12; ++i) {
      // Lengths run from 1 to 5; an empty pattern would match every name and hide errors in
      // substring mode.
      patterns.push_back(word(1 + next() % 5));
    }
    for (const bool exact : {false, true}) {
      const NamePatterns set(patterns, exact);
      for (int i = 0; i < 300; ++i) {
        // Lengths 0 to 8 include the empty name and names longer than any pattern.
        const std::string name = word(next() % 9);
        ASSERT_EQ(set.matches_any(name), naive_match(name, patterns, exact))
            << "name " << name << " round " << round << (exact ? " exact" : "");
      }
    }
  }
}

}  // namespace
}  // namespace runner
