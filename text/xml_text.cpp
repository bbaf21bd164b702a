#include "text/xml_text.hpp"

#include "platform/utf8.hpp"

namespace text {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Valid UTF-8 containing only characters that XML 1.0 allows in content.
std::string xml_characters(std::string_view bytes) {
  const std::string repaired = platform::repair_utf8(bytes);
  std::string out;
  out.reserve(repaired.size());
  for (std::size_t i = 0; i < repaired.size(); ++i) {
    const auto byte = static_cast<unsigned char>(repaired[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      out += replacement_character;
    } else if (byte == 0xEF && i + 2 < repaired.size() && repaired[i + 1] == '\xBF' &&
               (repaired[i + 2] == '\xBE' || repaired[i + 2] == '\xBF')) {
      // U+FFFE and U+FFFF; 0xEF is always a lead byte in valid UTF-8.
      out += replacement_character;
      i += 2;
    } else {
      out.push_back(repaired[i]);
    }
  }
  return out;
}

// One line of the output as a CDATA section. "]]>" would end the section early; "<?" is split
// as well, so that nothing in the value looks like the start of a processing instruction.
void append_section(std::string& out, std::string_view line) {
  out += "<![CDATA[";
  for (std::size_t i = 0; i < line.size();) {
    if (line.compare(i, 3, "]]>") == 0) {
      out += "]]]]><![CDATA[>";
      i += 3;
    } else if (line.compare(i, 2, "<?") == 0) {
      out += "<]]><![CDATA[?";
      i += 2;
    } else {
      out.push_back(line[i]);
      ++i;
    }
  }
  out += "]]>";
}

}  // namespace

std::string xml_cdata(std::string_view output) {
  const std::string text = xml_characters(output);
  std::string out;
  out.reserve(text.size() + 32);
  const std::string_view rest_of_text = text;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = rest_of_text.find_first_of("\n\r", start);
    const std::string_view line = rest_of_text.substr(start, end - start);
    // Empty sections are dropped only between two line ends; working on the lines rather than
    // deleting "<![CDATA[]]>" from the finished text keeps output that itself contains
    // "<![CDATA[" intact.
    const bool first = start == 0;
    const bool last = end == std::string_view::npos;
    if (!line.empty() || first || last) {
      append_section(out, line);
    }
    if (last) {
      break;
    }
    // A raw carriage return would reach the reader as a line feed, so it is a reference too.
    out += rest_of_text[end] == '\n' ? "&#xA;" : "&#xD;";
    start = end + 1;
  }
  return out;
}

std::string xml_attribute(std::string_view text) {
  const std::string characters = xml_characters(text);
  std::string out;
  out.reserve(characters.size());
  for (const char c : characters) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\t':
        out += "&#x9;";
        break;
      case '\n':
        out += "&#xA;";
        break;
      case '\r':
        out += "&#xD;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace text
