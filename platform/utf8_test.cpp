#include "platform/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

struct RepairRow {
  const char* name;
  std::string input;
  std::string expected;
};

const std::string fffd = "\xEF\xBF\xBD";

// Maximal subparts: a truncated but well-started sequence is one U+FFFD, a byte that can never
// start or continue one is one U+FFFD each.
TEST(Utf8, RepairReplacesEachMaximalInvalidSubsequence) {
  const RepairRow rows[] = {
      {"ascii", "plain text", "plain text"},
      {"valid multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation", "a\x80z", "a" + fffd + "z"},
      {"two continuations", "\x80\xBF", fffd + fffd},
      {"truncated three-byte", "\xE2\x82z", fffd + "z"},
      {"truncated four-byte at end", "\xF0\x9F\x98", fffd},
      {"overlong two-byte lead", "\xC0\xAF", fffd + fffd},
      {"overlong three-byte", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"invalid lead bytes", "\xF5\xFF", fffd + fffd},
      {"sequence cut by ascii",
       "\xF0\x9F"
       "A",
       fffd + "A"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(repair_utf8(row.input), row.expected);
    EXPECT_EQ(is_valid_utf8(row.input), row.input == row.expected);
  }
}

TEST(Utf8, WideRoundTripKeepsTextAndReportsLoneSurrogates) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";
  const std::u16string wide = utf8_to_utf16(text);
  EXPECT_EQ(wide, (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00, u'z'}));
  EXPECT_EQ(utf16_to_utf8(wide), text);

  const std::u16string lone{u'x', 0xD800, u'y'};
  std::string out;
  EXPECT_FALSE(utf16_to_utf8_strict(lone, out));
  EXPECT_EQ(utf16_to_utf8(lone), "x" + fffd + "y");
}

// Windows hands out wide strings that need not be valid UTF-16 (a variable's value, a path);
// they must come back unit for unit, and well-formed ones must read as plain UTF-8.
TEST(Utf8, GeneralisedUtf8CarriesEveryWideStringExactly) {
  struct Row {
    const char* name;
    std::u16string wide;
    std::string bytes;
  };
  const Row rows[] = {
      {"empty", u"", ""},
      {"ascii", u"vesk.exe", "vesk.exe"},
      {"BMP and a pair", {u'a', 0xE9, 0xD83D, 0xDE00}, "a\xC3\xA9\xF0\x9F\x98\x80"},
      {"lone high", {u'x', 0xD800, u'y'}, "x\xED\xA0\x80y"},
      {"lone low", {u'x', 0xDFFF}, "x\xED\xBF\xBF"},
      {"high at the end", {u'a', 0xDBFF}, "a\xED\xAF\xBF"},
      {"low before high", {0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"},
      {"two highs then a low", {0xD800, 0xD800, 0xDC00}, "\xED\xA0\x80\xF0\x90\x80\x80"},
      {"U+FFFD itself", {0xFFFD}, "\xEF\xBF\xBD"},
      {"NUL inside", {u'a', 0, u'b'}, std::string("a\0b", 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(utf16_to_wtf8(row.wide), row.bytes);
    EXPECT_EQ(wtf8_to_utf16(row.bytes), row.wide);
    std::string strict;
    if (utf16_to_utf8_strict(row.wide, strict)) {
      EXPECT_EQ(strict, row.bytes);
    }
  }
  // Bytes that are invalid even so are replaced as utf8_to_utf16 does.
  EXPECT_EQ(wtf8_to_utf16("a\xFF\xED\xA0z"), (std::u16string{u'a', 0xFFFD, 0xFFFD, u'z'}));
  EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), std::u16string(3, 0xFFFD));
}

// Console writes come in pieces that may cut a sequence; the pieces decode as their
// concatenation would, with each cut sequence finished by the next piece.
TEST(Utf8PieceDecoder, CarriesACutSequenceOverToTheNextPiece) {
  struct Row {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::u16string> expected;  // per piece
  };
  const Row rows[] = {
      {"whole pieces", {"ab", "\xC3\xA9"}, {u"ab", u"\u00e9"}},
      {"two-byte cut", {"a\xC3", "\xA9z"}, {u"a", u"\u00e9z"}},
      {"three-byte cut twice", {"\xE2", "\x82", "\xAC!"}, {u"", u"", u"\u20ac!"}},
      {"four-byte cut after three", {"\xF0\x9F\x94", "\x94"}, {u"", u"\U0001F514"}},
      {"cut then not continued", {"\xE2\x82", "x"}, {u"", u"\uFFFDx"}},
      {"wrong byte is not waited for", {"\xE0\x80", "\x80"}, {u"\uFFFD\uFFFD", u"\uFFFD"}},
      {"invalid lead at the end", {"a\xFF", "b"}, {u"a\uFFFD", u"b"}},
      {"continuation alone", {"\x80", "\xA9"}, {u"\uFFFD", u"\uFFFD"}},
      {"surrogate form is invalid", {"\xED", "\xA0\x80"}, {u"", u"\uFFFD\uFFFD\uFFFD"}},
      {"empty piece keeps the cut", {"\xC3", "", "\xA9"}, {u"", u"", u"\u00e9"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Utf8PieceDecoder decoder;
    for (std::size_t i = 0; i < row.pieces.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(decoder.feed(row.pieces[i]), row.expected[i]);
    }
  }
}

// At the end nothing completes a held sequence: its one to three bytes become one U+FFFD.
TEST(Utf8PieceDecoder, FinishesAHeldSequenceAsOneReplacement) {
  struct Row {
    const char* name;
    std::string piece;
    std::u16string fed;
    std::u16string finished;
  };
  const Row rows[] = {
      {"nothing held", "ab", u"ab", u""},
      {"one byte held", "a\xC3", u"a", u"\uFFFD"},
      {"two bytes held", "\xE2\x82", u"", u"\uFFFD"},
      {"three bytes held", "z\xF0\x9F\x94", u"z", u"\uFFFD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Utf8PieceDecoder decoder;
    EXPECT_EQ(decoder.feed(row.piece), row.fed);
    EXPECT_EQ(decoder.finish(), row.finished);
    EXPECT_EQ(decoder.finish(), u"");
    EXPECT_EQ(decoder.feed("\xA9"), u"\uFFFD");
  }
}

// Converted into a fixed buffer piece by piece, every text comes out as the allocating
// conversion gives it, whatever the buffer's size: no piece ends inside a sequence or a pair.
TEST(Utf8, FixedBufferConversionKeepsSequencesAndPairsWhole) {
  const std::string texts[] = {
      "plain ascii",
      "segfaults_\xC3\xBCn\xC3\xAF"
      "c\xC3\xB8"
      "d\xC3\xA9\xE2\x86\x92\xE2\x9C\x93",
      "pairs \xF0\x9F\x94\xA5\xF0\x9F\x94\xA5 end",
      "bad \xC3 \xE2\x82 \xFF \xF0\x9F\x94",
  };
  for (const std::string& text : texts) {
    for (const std::size_t size : {2u, 3u, 4u, 5u, 7u, 256u}) {
      SCOPED_TRACE(text + " into " + std::to_string(size));
      std::vector<char16_t> buffer(size);
      std::u16string converted;
      std::string_view rest = text;
      while (!rest.empty()) {
        std::size_t used = 0;
        const std::size_t written = utf8_to_utf16_into(rest, buffer, used);
        ASSERT_GT(used, 0u);
        ASSERT_LE(written, size);
        EXPECT_FALSE(buffer[written - 1] >= 0xD800 && buffer[written - 1] <= 0xDBFF);
        converted.append(buffer.data(), written);
        rest.remove_prefix(used);
      }
      EXPECT_EQ(converted, utf8_to_utf16(text));
    }
  }
  std::size_t used = 1;
  char16_t one[1];
  EXPECT_EQ(utf8_to_utf16_into("a", one, used), 0u);
  EXPECT_EQ(used, 0u);
}

}  // namespace
}  // namespace platform
