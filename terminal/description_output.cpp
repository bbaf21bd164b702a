/*
 * Turns colour and reset requests into a terminal's escape sequences. Each request selects a
 * capability, expands its string with the parameters, strips the padding and hands the rest to the
 * writer, whose error is returned. The static variables live in the object, so one expansion can
 * see what an earlier one stored. Plain text bypasses all of this.
 */
#include "terminal/description_output.hpp"

#include <utility>

#include "terminal/terminal_error.hpp"

namespace terminal {

DescriptionOutput::DescriptionOutput(TerminalDescription description, Writer writer)
    : m_description(std::move(description)), m_writer(std::move(writer)) {
  const auto colors = m_description.number("colors");
  if (colors && m_description.string("setaf") && m_description.string("setab")) {
    m_colours = *colors;
  }
}

std::error_code DescriptionOutput::write(std::string_view text) { return m_writer(text); }

std::error_code DescriptionOutput::set_foreground(int colour) {
  // With 8 colours 9 becomes 1; with 0 colours the folded index is still refused below.
  if (colour >= 8 && colour <= 15 && m_colours <= colour) {
    colour -= 8;
  }
  if (colour < 0 || m_colours <= colour) {
    return {};
  }
  const ParamValue param = static_cast<std::int32_t>(colour);
  return write_capability("setaf", std::span(&param, 1));
}

std::error_code DescriptionOutput::reset() {
  // The first capability present decides the outcome: if its expansion fails, the error is
  // returned and the later ones are not tried.
  for (const std::string_view capability : {"sgr0", "sgr", "op"}) {
    if (m_description.string(capability)) {
      return write_capability(capability, {});
    }
  }
  return {};
}

std::error_code DescriptionOutput::write_capability(std::string_view capability,
                                                    std::span<const ParamValue> params) {
  const auto text = m_description.string(capability);
  if (!text) {
    return {};
  }
  const auto expanded = expand_param_string(*text, params, m_statics);
  if (!expanded) {
    return TerminalError::UnexpandableCapability;
  }
  // Stripping follows expansion, so padding whose digits come from a parameter is recognised too.
  return m_writer(strip_padding(*expanded));
}

std::string strip_padding(std::string_view expanded) {
  std::string out;
  out.reserve(expanded.size());
  std::size_t at = 0;
  while (at < expanded.size()) {
    const auto start = expanded.find("$<", at);
    if (start == std::string_view::npos) {
      break;
    }
    // $< digits [. digits] [*] [/] >, with at least one digit.
    std::size_t i = start + 2;
    std::size_t digits = 0;
    while (i < expanded.size() && expanded[i] >= '0' && expanded[i] <= '9') {
      ++i;
      ++digits;
    }
    if (i < expanded.size() && expanded[i] == '.') {
      ++i;
      while (i < expanded.size() && expanded[i] >= '0' && expanded[i] <= '9') {
        ++i;
        ++digits;
      }
    }
    while (i < expanded.size() && (expanded[i] == '*' || expanded[i] == '/')) {
      ++i;
    }
    const bool padding = digits > 0 && i < expanded.size() && expanded[i] == '>';
    out.append(expanded.substr(at, start - at));
    if (padding) {
      at = i + 1;
    } else {
      // Only these two characters are kept before the search resumes, so $<$<5> still loses its
      // valid part and gives $<.
      out.append("$<");
      at = start + 2;
    }
  }
  out.append(expanded.substr(at));
  return out;
}

}  // namespace terminal
