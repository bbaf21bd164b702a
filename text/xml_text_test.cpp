/*
 * Runs tables of inputs through xml_cdata and xml_attribute and compares the complete output, so a
 * change in where sections split or in how a reference is spelled fails a row. Both tests share
 * the Row type and trace the row's name, which tells the failing case apart.
 */
#include "text/xml_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

using namespace std::string_literals;

// U+FFFD in UTF-8. It is a plain pointer, so an expected value built with + needs a std::string
// next to it first, hence the s suffix even on an empty literal.
constexpr const char* fffd = "\xEF\xBF\xBD";

struct Row {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(XmlCdata, RewritesOutputIntoSectionsOnOneLine) {
  // In the row with both in a row, each sequence is cut by its own split, giving three sections
  // that hold "]]", "><" and "?"; read one after the other they are the input again.
  const Row rows[] = {
      {"two lines", "line one\nline two\n",
       "<![CDATA[line one]]>&#xA;<![CDATA[line two]]>&#xA;<![CDATA[]]>"},
      {"no line end", "plain", "<![CDATA[plain]]>"},
      {"leading line end keeps the empty first section", "\nx", "<![CDATA[]]>&#xA;<![CDATA[x]]>"},
      {"two line ends in a row have no section between them", "a\n\nb",
       "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
      {"only line ends", "\n\n", "<![CDATA[]]>&#xA;&#xA;<![CDATA[]]>"},
      {"section end split", "a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {"processing instruction opener split", "<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
      {"both in a row", "]]><?", "<![CDATA[]]]]><![CDATA[><]]><![CDATA[?]]>"},
      {"carriage return as a reference", "a\r\nb", "<![CDATA[a]]>&#xD;&#xA;<![CDATA[b]]>"},
      {"a section opener in the output before a line end stays text", "<![CDATA[\n",
       "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[]]>"},
      {"markup characters stay raw", "a & <b> \"'", "<![CDATA[a & <b> \"']]>"},
      {"controls XML forbids are replaced", "\x00\x01\x1b\x1f\t\x7f"s,
       "<![CDATA["s + fffd + fffd + fffd + fffd + "\t\x7f]]>"},
      {"noncharacters XML forbids are replaced", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD",
       "<![CDATA["s + fffd + fffd + fffd + "]]>"},
      {"invalid UTF-8 repaired", "a\xC3(\xFF", "<![CDATA[a"s + fffd + "(" + fffd + "]]>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(xml_cdata(row.input), row.expected);
  }
}

TEST(XmlAttribute, EscapesMarkupAndLineEnds) {
  // The apostrophe stays raw because the value stands in double quotes. In the forbidden
  // characters row the two controls give one U+FFFD each and the three bytes of U+FFFF give one
  // together, so three in all.
  const Row rows[] = {
      {"plain name", "stdin_body_accepted", "stdin_body_accepted"},
      {"markup", R"(a&b<c>"d'e)", "a&amp;b&lt;c&gt;&quot;d'e"},
      {"white space that attribute reading would flatten", "a\tb\nc\rd", "a&#x9;b&#xA;c&#xD;d"},
      {"forbidden characters replaced", "\x00\x08\xEF\xBF\xBF"s, ""s + fffd + fffd + fffd},
      {"invalid UTF-8 repaired", "\xE2\x82\xACok\xE2\x82", "\xE2\x82\xACok"s + fffd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(xml_attribute(row.input), row.expected);
  }
}

}  // namespace
}  // namespace text
