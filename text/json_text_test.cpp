/*
 * Checks the exact bytes append_json_string writes in both modes and, where HAVE_JSON_READER is
 * defined, that a JSON parser reads the default mode's output back as the repaired text. The table
 * and the parser test go through as_json, which leaves the mode at its default; the Bytes test
 * passes its mode through a lambda of its own.
 */
#include "text/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

#ifdef HAVE_JSON_READER
#include <nlohmann/json.hpp>

#include "platform/utf8.hpp"
#endif

namespace text {
namespace {

std::string as_json(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

TEST(JsonString, BytesModeKeepsWhatJsonAllows) {
  using namespace std::string_literals;
  const auto bytes = [](std::string_view text) {
    std::string out;
    append_json_string(out, text, JsonText::Bytes);
    return out;
  };
  EXPECT_EQ(bytes(R"(C:/a "b"\c)"), R"("C:/a \"b\"\\c")");
  EXPECT_EQ(bytes("\b\t\n\f\r\x01"s), R"("\b\t\n\f\r\u0001")");
  // Not repaired and DEL not escaped: a POSIX path's bytes stay as they are.
  EXPECT_EQ(bytes("/tmp/\xFF\x7F"s), "\"/tmp/\xFF\x7F\""s);
}

TEST(JsonString, EscapesByTheTable) {
  using namespace std::string_literals;
  struct Row {
    const char* name;
    std::string input;
    std::string expected;
  };
  // The s suffix keeps the leading NUL of the controls row, where a plain literal would give an
  // empty string. The invalid byte row joins two literals because \xFFb would be read as a single
  // hex escape.
  const Row rows[] = {
      {"empty", "", R"("")"},
      {"quote and backslash", R"(say "C:\x")", R"("say \"C:\\x\"")"},
      {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls in lower-case hex", "\x00\x01\x1b\x1f\x7f"s,
       R"("\u0000\u0001\u001b\u001f\u007f")"},
      {"slash and printable ASCII unchanged", "a/b ~", R"("a/b ~")"},
      {"characters beyond U+007F unchanged", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"invalid byte repaired", "a\xFF"s + "b", "\"a\xEF\xBF\xBD"s + "b\""},
      {"truncated sequence is one replacement", "\xE2\x82"s + "x", "\"\xEF\xBF\xBD"s + "x\""},
      {"C1 control after repair stays raw", "\xC2\x85", "\"\xC2\x85\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(as_json(row.input), row.expected);
  }
}

#ifdef HAVE_JSON_READER
// Every byte value, alone and in hostile company, reads back as the repaired text.
TEST(JsonString, ReadsBackThroughAJsonParser) {
  std::string every_byte;
  // The counter is an int so that it can reach 256 and end the loop; an unsigned char would wrap
  // from 255 to 0.
  for (int byte = 0; byte < 256; ++byte) {
    every_byte.push_back(static_cast<char>(byte));
  }
  const std::string inputs[] = {
      every_byte,
      "\xF0\x9F\x98",            // truncated four-byte sequence at the end
      "\xED\xA0\x80 surrogate",  // encoded surrogate
      "\xC0\xAF overlong",
      "\"\\\"\\\\ \x1b[31mred\x1b[0m\r\n",
  };
  for (const std::string& input : inputs) {
    const std::string value = as_json(input);
    SCOPED_TRACE(value);
    // With exceptions turned off by the last argument, a syntax error yields a discarded value,
    // which the next line turns into a test failure before get is called on it.
    const auto parsed = nlohmann::json::parse(value, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_EQ(parsed.get<std::string>(), platform::repair_utf8(input));
  }
}
#endif

}  // namespace
}  // namespace text
