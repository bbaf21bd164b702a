#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

#include "terminal/console_output.hpp"

namespace terminal {

// The colour index (0-15) of a 4-bit console colour: the console's blue, green and red bits
// (1, 2, 4) are the index's bits 4, 2 and 1; intensity (8) stays 8.
int colour_from_console_bits(unsigned bits);
// The inverse, for an index 0-15 (higher bits are ignored).
unsigned console_bits_from_colour(int colour);

// Colours by the Windows console's text attributes. Requests always count as carried out.
class AttributeOutput final : public ConsoleOutput {
 public:
  // The operations on the console; the product's come from platform/console.hpp and
  // platform/std_streams.hpp.
  struct Console {
    std::function<std::error_code(std::string_view)> write;
    std::function<std::error_code()> flush;
    std::function<void(std::uint16_t)> set_attributes;
  };

  // `attributes` is the screen buffer's attribute at set-up, or nothing when standard output is
  // not a console (the defaults are then white on black).
  AttributeOutput(std::optional<std::uint16_t> attributes, Console console);

  std::error_code write(std::string_view text) override;
  std::error_code set_foreground(int colour) override;
  std::error_code reset() override;

 private:
  // Flushes, so text written before the change keeps its colour, then sets the attributes.
  std::error_code apply();

  Console m_console;
  int m_default_foreground = 7;
  int m_default_background = 0;
  int m_foreground = 7;
  int m_background = 0;
};

}  // namespace terminal
