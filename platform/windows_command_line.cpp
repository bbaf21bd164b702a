#include "platform/windows_command_line.hpp"

namespace platform {

void append_windows_argument(std::string& command_line, std::string_view argument) {
  const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
  if (quote) {
    command_line += '"';
  }
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes are literal unless a double quote follows them; then each one is doubled
      // and the quote itself escaped.
      if (c == '"') {
        command_line.append(backslashes + 1, '\\');
      }
      backslashes = 0;
    }
    command_line += c;
  }
  if (quote) {
    // Trailing backslashes would otherwise escape our closing quote.
    command_line.append(backslashes, '\\');
    command_line += '"';
  }
}

std::string windows_command_line(std::string_view program,
                                 const std::vector<std::string>& arguments) {
  // The program name is parsed by simpler rules (no escapes, a quote ends it), and a path
  // cannot hold a double quote anyway: enclose it as it is.
  std::string out = "\"";
  out += program;
  out += '"';
  for (const std::string& argument : arguments) {
    out += ' ';
    append_windows_argument(out, argument);
  }
  return out;
}

}  // namespace platform
