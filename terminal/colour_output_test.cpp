/*
 * Checks both ways of colouring console text without a real terminal. The DescriptionOutput tests
 * feed it small hand-made descriptions and compare the exact bytes it sends to its writer. The
 * AttributeOutput tests replace the console operations with lambdas that log each call, so the
 * order of flush, attribute change and write can be compared as well as the values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/attribute_output.hpp"
#include "terminal/description_output.hpp"
#include "terminal/terminal_error.hpp"

namespace terminal {
namespace {

// Builds a description with just the given strings set, addressed by their terminfo index: 359 is
// setaf, 360 setab, 39 sgr0, 131 sgr, 297 op, and number 13 is "colors". An index must stay below
// 361, since the assignment does no bounds check.
TerminalDescription description_with(
    int colors, const std::vector<std::pair<std::size_t, std::string>>& strings) {
  TerminalDescription description;
  description.numbers.assign(14, std::nullopt);
  description.numbers[13] = colors;
  description.strings.resize(361);
  for (const auto& [index, text] : strings) {
    description.strings[index] = text;
  }
  return description;
}

// The bytes a coloured word "ok" leaves: set colour, write, reset.
std::string coloured_word(TerminalDescription description, int colour) {
  // Declared before the output object because the writer lambda appends to it by reference.
  std::string out;
  DescriptionOutput output(std::move(description), [&](std::string_view bytes) {
    out += bytes;
    return std::error_code();
  });
  EXPECT_FALSE(output.set_foreground(colour));
  EXPECT_FALSE(output.write("ok"));
  EXPECT_FALSE(output.reset());
  return out;
}

TEST(DescriptionOutput, AppliesTheColourAndResetRules) {
  // Prints the colour number itself between angle brackets, so a row shows which index reached the
  // capability after any folding.
  const std::string setaf = "<%p1%d>";
  struct Case {
    const char* name;
    TerminalDescription description;
    int colour;
    std::string expected;
  };
  // The "b" for setab only has to be present, as colours need both setaf and setab; it never
  // appears in an expected string. Colour 9 folds to 9 - 8 = 1 on 8 colours, hence "31", but stays
  // 9 on 16. The reset rows take away sgr0, then sgr, then op to walk down the fallback order; in
  // "0S" the first sgr parameter reads as 0.
  const std::vector<Case> cases = {
      {"msys green", msys_terminal_description(), 2, "\x1b[32mok\x1b[0m"},
      {"msys red", msys_terminal_description(), 1, "\x1b[31mok\x1b[0m"},
      {"msys yellow", msys_terminal_description(), 3, "\x1b[33mok\x1b[0m"},
      {"bright folds on 8 colours", msys_terminal_description(), 9, "\x1b[31mok\x1b[0m"},
      {"bright kept on 16 colours", description_with(16, {{359, setaf}, {360, "b"}, {39, "R"}}), 9,
       "<9>okR"},
      {"no setab: no colour, reset stays", description_with(8, {{359, setaf}, {39, "R"}}), 2,
       "okR"},
      {"reset falls back to sgr", description_with(8, {{359, setaf}, {360, "b"}, {131, "%p1%dS"}}),
       2, "<2>ok0S"},
      {"then to op", description_with(8, {{359, setaf}, {360, "b"}, {297, "OP"}}), 2, "<2>okOP"},
      {"no reset at all", description_with(8, {{359, setaf}, {360, "b"}}), 2, "<2>ok"},
      {"padding removed", description_with(8, {{359, "$<5>" + setaf}, {360, "b"}, {39, "R$<2*/>"}}),
       1, "<1>okR"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(coloured_word(row.description, row.colour), row.expected);
  }
}

TEST(DescriptionOutput, UnexpandableCapabilityIsInvalidData) {
  // Both setaf and setab are present with 8 colours, so the request gets as far as expanding "%z",
  // an unknown operation. The sgr0 string "%{" is an integer constant that never ends.
  DescriptionOutput output(description_with(8, {{359, "%z"}, {360, "b"}, {39, "%{"}}),
                           [](std::string_view) { return std::error_code(); });
  const std::error_code foreground = output.set_foreground(1);
  EXPECT_EQ(foreground, TerminalError::UnexpandableCapability);
  EXPECT_EQ(output.reset(), TerminalError::UnexpandableCapability);
  // No OS call failed: the error is of its own category, which error lines show without an OS
  // error number, and is no OS error of the same value.
  EXPECT_EQ(foreground.message(), "invalid data: a terminal capability string cannot be expanded");
  // Error codes are equal only when value and category both match, so the same number in the
  // system category must differ.
  EXPECT_NE(foreground, std::error_code(foreground.value(), std::system_category()));
  EXPECT_NE(foreground, std::errc::invalid_argument);
}

TEST(DescriptionOutput, StripsOnlyWellFormedPadding) {
  // A specification needs a number, which may start with a point as in "$<.5>", and a closing
  // bracket. "$<>" and "$<*>" have no number and "$<5" has no end, so they stay as text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a$<5>b$<1.5*/>c$<.5>", "abc"},
      {"a$<b", "a$<b"},
      {"$<>x$<5", "$<>x$<5"},
      {"$<*>", "$<*>"},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(strip_padding(input), expected);
  }
}

// Each pair is checked in both directions. Values such as 0x2 and 0x5 map to themselves and would
// pass without any swap; 0x4 to 1 and 0xC to 9 are the ones that prove it.
TEST(AttributeOutput, ConvertsTheConsoleBitOrder) {
  // Console bits blue 1, green 2, red 4, intensity 8.
  const std::vector<std::pair<unsigned, int>> cases = {{0x0, 0}, {0x4, 1}, {0x2, 2}, {0x6, 3},
                                                       {0x1, 4}, {0x5, 5}, {0x3, 6}, {0x7, 7},
                                                       {0xC, 9}, {0xF, 15}};
  for (const auto& [bits, colour] : cases) {
    EXPECT_EQ(colour_from_console_bits(bits), colour) << bits;
    EXPECT_EQ(console_bits_from_colour(colour), bits) << colour;
  }
}

TEST(AttributeOutput, FlushesThenSetsAttributes) {
  std::vector<std::string> calls;
  // The lambdas share the calls log by reference, but flush_error is copied: it is a parameter of
  // make and is gone by the time the flush runs.
  const auto make = [&](std::optional<std::uint16_t> initial, std::error_code flush_error) {
    return AttributeOutput(initial, {[&](std::string_view text) {
                                       calls.push_back("write " + std::string(text));
                                       return std::error_code();
                                     },
                                     [&, flush_error] {
                                       calls.emplace_back("flush");
                                       return flush_error;
                                     },
                                     [&](std::uint16_t attributes) {
                                       calls.push_back("attributes " + std::to_string(attributes));
                                     }});
  };
  // Default: bright white (0xF) on blue (0x1 in the background nibble).
  AttributeOutput output = make(0x1F, {});
  EXPECT_FALSE(output.set_foreground(2));
  EXPECT_FALSE(output.write("ok"));
  EXPECT_FALSE(output.reset());
  // Green is 0x2 in both orders, and with the blue background 0x10 that makes 0x12, or 18. The
  // reset returns to 0x1F, or 31. The write adds no flush of its own to the log.
  EXPECT_EQ(calls, (std::vector<std::string>{"flush", "attributes 18", "write ok", "flush",
                                             "attributes 31"}));

  calls.clear();
  AttributeOutput not_a_console = make(std::nullopt, std::make_error_code(std::errc::io_error));
  EXPECT_EQ(not_a_console.set_foreground(1), std::errc::io_error);
  // After a failed flush no attribute call may follow, or text still buffered could come out in
  // the new colour.
  EXPECT_EQ(calls, std::vector<std::string>{"flush"});
  calls.clear();
  AttributeOutput white_on_black = make(std::nullopt, {});
  EXPECT_FALSE(white_on_black.set_foreground(9));
  EXPECT_FALSE(white_on_black.reset());
  // Colour 9 is bright red, console bits 0x8 | 0x4 = 12 on black. The reset gives 7, the default
  // used when no attributes were passed.
  EXPECT_EQ(calls, (std::vector<std::string>{"flush", "attributes 12", "flush", "attributes 7"}));
}

}  // namespace
}  // namespace terminal
