// Arbitrary bytes through the text rewriting of the reports: the UTF-8 repair, the JSON string
// and the XML content and attribute forms. Each result must be valid UTF-8 and read back, by a
// JSON reader or the small XML checks below, as the repaired text (for XML: with the characters
// XML 1.0 forbids replaced). Any mismatch aborts, which the fuzzer reports as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/utf8.hpp"
#include "text/json_text.hpp"
#include "text/xml_text.hpp"

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_report_text: %s\n", what);
  std::abort();
}

void check(bool condition, const char* what) {
  if (!condition) {
    fail(what);
  }
}

// The code point starting at `text[i]` of valid UTF-8; advances `i` past it.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t value = length == 1   ? lead
                   : length == 2 ? lead & 0x1Fu
                   : length == 3 ? lead & 0x0Fu
                                 : lead & 0x07u;
  for (std::size_t k = 1; k < length; ++k) {
    value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  }
  i += length;
  return value;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool xml_allowed(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// What an XML reader must get back: the repaired text with forbidden characters as U+FFFD.
std::string xml_expected(std::string_view repaired) {
  std::string out;
  for (std::size_t i = 0; i < repaired.size();) {
    const char32_t c = next_code_point(repaired, i);
    if (xml_allowed(c)) {
      append_utf8(out, c);
    } else {
      out += replacement_character;
    }
  }
  return out;
}

// Every character of `text` (valid UTF-8) is one XML 1.0 allows, and none is a line end.
void check_xml_characters(std::string_view text, const char* what) {
  check(platform::is_valid_utf8(text), what);
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_code_point(text, i);
    check(xml_allowed(c) && c != '\n' && c != '\r', what);
  }
}

// The character reference at text[i] ("&#x..;" or "&#...;"), decoded into `out`.
void read_char_reference(std::string_view text, std::size_t& i, std::string& out) {
  const std::size_t end = text.find(';', i);
  check(end != std::string_view::npos && end > i + 2 && text[i + 1] == '#', "bad reference");
  const bool hex = text[i + 2] == 'x';
  const std::string_view digits = text.substr(i + (hex ? 3 : 2), end - i - (hex ? 3 : 2));
  check(!digits.empty() && digits.size() <= 6, "bad reference digits");
  char32_t value = 0;
  for (const char d : digits) {
    const bool decimal = d >= '0' && d <= '9';
    const bool upper = hex && d >= 'A' && d <= 'F';
    const bool lower = hex && d >= 'a' && d <= 'f';
    check(decimal || upper || lower, "bad reference digit");
    const auto digit = static_cast<char32_t>(decimal ? d - '0'
                                             : upper ? d - 'A' + 10
                                                     : d - 'a' + 10);
    value = value * (hex ? 16u : 10u) + digit;
  }
  check(xml_allowed(value), "reference to a forbidden character");
  append_utf8(out, value);
  i = end + 1;
}

// Reads element content made of CDATA sections and character references only, as a reader
// would: a section ends at the first "]]>", so one inside the text shows up as stray content.
std::string read_cdata_content(std::string_view content) {
  constexpr std::string_view open = "<![CDATA[";
  constexpr std::string_view close = "]]>";
  std::string text;
  for (std::size_t i = 0; i < content.size();) {
    if (content.compare(i, open.size(), open) == 0) {
      const std::size_t end = content.find(close, i + open.size());
      check(end != std::string_view::npos, "unterminated CDATA section");
      const std::string_view section = content.substr(i + open.size(), end - i - open.size());
      check(section.find("<?") == std::string_view::npos, "\"<?\" inside a CDATA section");
      text += section;
      i = end + close.size();
    } else {
      check(content[i] == '&', "content outside CDATA sections");
      read_char_reference(content, i, text);
    }
  }
  return text;
}

// Reads a double-quoted attribute value: no raw '<', '"' or line end, every '&' a reference.
std::string read_attribute(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size();) {
    const char c = value[i];
    check(c != '<' && c != '"' && c != '\t' && c != '\n' && c != '\r',
          "raw character in attribute");
    if (c != '&') {
      text.push_back(c);
      ++i;
      continue;
    }
    bool named = false;
    for (const auto& [name, character] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                          {"&lt;", '<'},
                                          {"&gt;", '>'},
                                          {"&quot;", '"'},
                                          {"&apos;", '\''}}) {
      if (value.compare(i, name.size(), name) == 0) {
        text.push_back(character);
        i += name.size();
        named = true;
        break;
      }
    }
    if (!named) {
      read_char_reference(value, i, text);
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string repaired = platform::repair_utf8(input);
  check(platform::is_valid_utf8(repaired), "repair gave invalid UTF-8");
  check(platform::repair_utf8(repaired) == repaired, "repair changed valid UTF-8");
  if (platform::is_valid_utf8(input)) {
    check(repaired == input, "repair changed valid input");
  }

  std::string json;
  text::append_json_string(json, input);
  check(platform::is_valid_utf8(json), "JSON string is not valid UTF-8");
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
  check(value.is_string(), "JSON string does not parse as a string");
  check(value.get_ref<const std::string&>() == repaired, "JSON string reads back differently");

  const std::string cdata = text::xml_cdata(input);
  const std::string attribute = text::xml_attribute(input);
  const std::string document = "<testsuite><testcase name=\"" + attribute + "\"><system-out>" +
                               cdata + "</system-out></testcase></testsuite>\n";
  check_xml_characters(std::string_view(document).substr(0, document.size() - 1),
                       "document holds a forbidden character or a raw line end");
  const std::string expected = xml_expected(repaired);
  check(read_cdata_content(cdata) == expected, "CDATA content reads back differently");
  check(read_attribute(attribute) == expected, "attribute reads back differently");
  return 0;
}
