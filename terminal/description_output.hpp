#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "terminal/console_output.hpp"
#include "terminal/param_string.hpp"
#include "terminal/terminfo.hpp"

namespace terminal {

// Colours by the escape sequences of a terminal description, written through `writer` (standard
// output in the product). A capability that cannot be expanded makes its request fail with
// TerminalError::UnexpandableCapability (invalid data; no OS call failed).
class DescriptionOutput final : public ConsoleOutput {
 public:
  using Writer = std::function<std::error_code(std::string_view)>;

  DescriptionOutput(TerminalDescription description, Writer writer);

  // "colors" when the description has both setaf and setab, else 0.
  int colour_count() const { return m_colours; }

  std::error_code write(std::string_view text) override;
  // Bright colours 8-15 fold to 0-7 when the terminal has too few; a colour the terminal does
  // not have writes nothing.
  std::error_code set_foreground(int colour) override;
  // Writes sgr0, else sgr, else op; nothing when the description has none of them.
  std::error_code reset() override;

 private:
  std::error_code write_capability(std::string_view capability, std::span<const ParamValue> params);

  TerminalDescription m_description;
  Writer m_writer;
  int m_colours = 0;
  StaticVariables m_statics;
};

// `expanded` without its padding specifications ($<5>, $<2.5*/>): they ask for a delay, which a
// terminal emulator does not need, and must not reach the screen as text. A "$<" that is not a
// well-formed specification stays.
std::string strip_padding(std::string_view expanded);

}  // namespace terminal
