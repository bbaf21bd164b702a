/*
 * Asks isatty about standard output; the attribute calls are fixed answers that leave the terminal
 * untouched.
 */
#include <unistd.h>

#include "platform/console.hpp"

namespace platform {

bool stdout_is_interactive_console() { return ::isatty(STDOUT_FILENO) == 1; }

bool console_attributes_available() { return false; }

std::optional<std::uint16_t> stdout_console_attributes() { return std::nullopt; }

void set_stdout_console_attributes(std::uint16_t /*attributes*/) {}

}  // namespace platform
