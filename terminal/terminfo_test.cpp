/*
 * Tests the description parser on files built in memory, so no installed terminal database is
 * needed. Layout serialises its fields into the compiled format, and colour_layout fills one with
 * known colour capabilities. The tests parse that result as it is, or after damaging one field or
 * byte, so that a rejection can be traced to a single cause. The built-in MSYS description is
 * checked through the same lookups.
 */
#include "terminal/terminfo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace terminal {
namespace {

// Lays out a compiled description byte by byte: header, names, booleans, padding to an even
// offset, numbers (2 or 4 bytes), string offsets, string table, then any trailing bytes.
struct Layout {
  bool wide_numbers = false;
  std::string names = "test-term|a terminal for tests";
  std::vector<std::uint8_t> booleans = {1, 0, 0};
  std::vector<std::int32_t> numbers;
  std::vector<std::int32_t> offsets;
  std::string table;
  std::string trailer;

  std::string bytes() const {
    std::string out;
    const auto put16 = [&](std::int32_t value) {
      out.push_back(static_cast<char>(value & 0xFF));
      out.push_back(static_cast<char>((value >> 8) & 0xFF));
    };
    put16(wide_numbers ? 01036 : 0432);
    // The stored size counts the closing NUL, which the names field itself does not hold.
    put16(static_cast<std::int32_t>(names.size() + 1));
    put16(static_cast<std::int32_t>(booleans.size()));
    put16(static_cast<std::int32_t>(numbers.size()));
    put16(static_cast<std::int32_t>(offsets.size()));
    put16(static_cast<std::int32_t>(table.size()));
    out += names;
    out.push_back('\0');
    for (const auto flag : booleans) {
      out.push_back(static_cast<char>(flag));
    }
    // Tests the whole output so far, while the parser tests names plus booleans; the two agree
    // because the header is 12 bytes.
    if (out.size() % 2 != 0) {
      out.push_back('\0');
    }
    for (const auto number : numbers) {
      put16(number);
      if (wide_numbers) {
        // The high half follows the low half: 0x1000000 is written as 00 00 00 01, and -1 as four
        // FF bytes.
        put16(number >> 16);
      }
    }
    for (const auto offset : offsets) {
      put16(offset);
    }
    return out + table + trailer;
  }
};

// A layout with colors (number 13) and sgr0 (string 39), setaf (359) and setab (360).
Layout colour_layout(bool wide_numbers) {
  Layout layout;
  layout.wide_numbers = wide_numbers;
  layout.numbers.assign(14, -1);
  // The wide value has a zero low half, so reading only 16 bits of it would give 0 and fail the
  // test.
  layout.numbers[13] = wide_numbers ? 0x1000000 : 256;
  layout.offsets.assign(361, -1);
  layout.offsets[39] = 0;
  layout.offsets[359] = 5;
  layout.offsets[360] = 19;
  layout.offsets[100] = -2;  // cancelled
  // The length is explicit because the text contains NULs. sgr0 takes bytes 0 to 4, setaf 5 to 18
  // and setab 19 to 32, which gives the offsets above and the total of 33.
  layout.table = std::string("\x1b[0m\0\x1b[38;5;%p1%dm\0\x1b[48;5;%p1%dm\0", 33);
  return layout;
}

TEST(Terminfo, ParsesBothNumberWidths) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "32-bit numbers" : "16-bit numbers");
    Layout layout = colour_layout(wide);
    // A well-formed file may carry an extended section; it is skipped, whatever it holds.
    layout.trailer = std::string("\x01\x00\x02\x00\xff\xff\x7f", 7);
    const auto description = parse_terminfo(layout.bytes());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->names, (std::vector<std::string>{"test-term", "a terminal for tests"}));
    EXPECT_EQ(description->booleans, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(description->number("colors"), wide ? 0x1000000 : 256);
    EXPECT_EQ(description->string("sgr0"), "\x1b[0m");
    EXPECT_EQ(description->string("setaf"), "\x1b[38;5;%p1%dm");
    EXPECT_EQ(description->string("setab"), "\x1b[48;5;%p1%dm");
    EXPECT_EQ(description->string("op"), std::nullopt);
    // Position 100 has no name in the lookup tables, so the cancelled entry is read from the list
    // directly.
    EXPECT_EQ(description->strings[100], std::nullopt);
    EXPECT_EQ(description->string("no-such-capability"), std::nullopt);
  }
}

TEST(Terminfo, AbsentSectionsLeaveCapabilitiesAbsent) {
  // An odd names size plus three booleans: no padding byte needed.
  Layout layout;
  // The name and its NUL take 2 bytes, and three booleans make 5, so bytes() appends one padding
  // byte that the parser has to step over. The number and string lists are empty, so both lookups
  // fall past their end.
  layout.names = std::string(1, 'x');
  const auto description = parse_terminfo(layout.bytes());
  ASSERT_TRUE(description);
  EXPECT_EQ(description->number("colors"), std::nullopt);
  EXPECT_EQ(description->string("sgr0"), std::nullopt);
}

TEST(Terminfo, MalformedFilesAreNotFound) {
  const std::string valid = colour_layout(false).bytes();
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The magic cases keep everything after the first two bytes valid. 1B 01 reads as 0x011B, one
  // more than the 16-bit magic, and 01 1A reads as 0x1A01.
  std::vector<Case> cases = {
      {"empty", ""},
      {"bad magic", "\x1b\x01" + valid.substr(2)},
      {"byte-swapped magic", "\x01\x1a" + valid.substr(2)},
  };
  const auto with = [](auto change) {
    Layout layout = colour_layout(false);
    change(layout);
    return layout.bytes();
  };
  // 33 is the table's size, hence the first offset outside it.
  cases.push_back({"offset past the table", with([](Layout& l) { l.offsets[39] = 33; })});
  // -1 and -2 are legal marks for absent and cancelled, so -3 is the first negative offset to be
  // refused.
  cases.push_back({"negative offset", with([](Layout& l) { l.offsets[39] = -3; })});
  // Drops the table's last byte, the NUL that ends setab; the other strings stay whole.
  cases.push_back({"string without NUL", with([](Layout& l) { l.table.pop_back(); })});
  std::string unterminated_names = valid;
  // Zero booleans follow directly, so this also checks that the search for the NUL stays inside
  // the names section.
  unterminated_names[12 + 30] = 'x';  // the NUL closing the names section
  cases.push_back({"names without NUL", unterminated_names});
  std::string negative_count = valid;
  // Byte 7 is the high byte of the fourth header field: the count 14 becomes 0x800E, read as
  // -32754.
  negative_count[7] = '\x80';  // numbers count becomes negative
  cases.push_back({"negative count", negative_count});
  std::string huge_table = valid;
  // The size 33 becomes 0x7F21, or 32545, still positive, so it passes the header check and fails
  // only when the table is taken.
  huge_table[11] = '\x7f';  // string table size far past the end
  cases.push_back({"table past the end", huge_table});
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parse_terminfo(row.bytes), std::nullopt);
  }
  // Every truncation of a valid file is rejected, never read past its end.
  for (std::size_t size = 0; size < valid.size(); ++size) {
    EXPECT_EQ(parse_terminfo(std::string_view(valid).substr(0, size)), std::nullopt) << size;
  }
}

TEST(Terminfo, MsysDescription) {
  const TerminalDescription msys = msys_terminal_description();
  EXPECT_EQ(msys.names, std::vector<std::string>{"cygwin"});
  EXPECT_EQ(msys.number("colors"), 8);
  EXPECT_EQ(msys.string("sgr0"), "\x1b[0m");
  EXPECT_EQ(msys.string("bold"), "\x1b[1m");
  EXPECT_EQ(msys.string("setaf"), "\x1b[3%p1%dm");
  EXPECT_EQ(msys.string("setab"), "\x1b[4%p1%dm");
}

}  // namespace
}  // namespace terminal
