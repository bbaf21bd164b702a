#pragma once

#include <string>
#include <string_view>

namespace text {

// Captured output as the content of an element: repaired to UTF-8, then carried in CDATA
// sections with "]]>" and "<?" split across sections, and every line feed and carriage return
// written as a character reference between sections, so the value stands on one line. Characters
// that XML 1.0 forbids even in CDATA (C0 controls other than tab, LF, CR; U+FFFE, U+FFFF) become
// U+FFFD. Empty sections between two line ends are left out; those at the very start and end
// stay ("a\n" gives "<![CDATA[a]]>&#xA;<![CDATA[]]>").
std::string xml_cdata(std::string_view output);

// `text` escaped for a double-quoted attribute value: repaired to UTF-8; &, <, >, " and tab,
// LF, CR as references, so the value keeps its characters and the document stays on one line;
// forbidden characters become U+FFFD.
std::string xml_attribute(std::string_view text);

}  // namespace text
