/*
 * Holds the current and default colours as colour indices and turns them into console bits only in
 * apply. Both set_foreground and reset update that state and then call apply, which sends
 * foreground and background together because one attribute value carries both.
 */
#include "terminal/attribute_output.hpp"

#include <utility>

namespace terminal {
namespace {

// Blue, green and red swap places between the console's bit order and the colour index.
unsigned swap_red_blue(unsigned bits) {
  // Bits 0x6 (green and red) give 0x2 | 0x1 = 3, yellow. Swapping twice restores the input, so one
  // function serves both directions.
  return (bits & 0x8u) | (bits & 0x2u) | ((bits & 0x1u) << 2) | ((bits & 0x4u) >> 2);
}

}  // namespace

int colour_from_console_bits(unsigned bits) { return static_cast<int>(swap_red_blue(bits & 0xFu)); }

unsigned console_bits_from_colour(int colour) {
  return swap_red_blue(static_cast<unsigned>(colour) & 0xFu);
}

AttributeOutput::AttributeOutput(std::optional<std::uint16_t> attributes, Console console)
    : m_console(std::move(console)) {
  if (attributes) {
    // The low four bits are the foreground and the next four the background; higher attribute bits
    // are dropped.
    m_default_foreground = colour_from_console_bits(*attributes & 0xFu);
    m_default_background = colour_from_console_bits((*attributes >> 4) & 0xFu);
  }
  m_foreground = m_default_foreground;
  m_background = m_default_background;
}

std::error_code AttributeOutput::write(std::string_view text) { return m_console.write(text); }

std::error_code AttributeOutput::set_foreground(int colour) {
  m_foreground = colour;
  return apply();
}

std::error_code AttributeOutput::reset() {
  m_foreground = m_default_foreground;
  m_background = m_default_background;
  return apply();
}

std::error_code AttributeOutput::apply() {
  // If the flush fails the attributes stay untouched, though m_foreground and m_background already
  // hold the requested colours.
  if (const auto error = m_console.flush()) {
    return error;
  }
  const unsigned attributes =
      console_bits_from_colour(m_foreground) | (console_bits_from_colour(m_background) << 4);
  m_console.set_attributes(static_cast<std::uint16_t>(attributes));
  return {};
}

}  // namespace terminal
