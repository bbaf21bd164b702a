#include "platform/windows_command_line.hpp"

#include <algorithm>
#include <cctype>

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

bool is_batch_file(std::string_view program) {
  if (program.size() < 4) {
    return false;
  }
  std::string extension(program.substr(program.size() - 4));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return extension == ".bat" || extension == ".cmd";
}

bool unsafe_batch_argument(std::string_view argument) {
  return argument.find_first_of(std::string_view("%\"\r\n\0", 5)) != std::string_view::npos;
}

std::optional<std::string> windows_batch_command_line(std::string_view script,
                                                      const std::vector<std::string>& arguments) {
  if (unsafe_batch_argument(script)) {
    return std::nullopt;
  }
  // /d: no AutoRun commands; /e:ON /v:OFF: the same parsing whatever the registry says, and no
  // delayed expansion of "!". With more than two quotes after /c, cmd.exe drops the first and
  // the last, which are the pair around the whole command here.
  std::string line = "cmd.exe /d /e:ON /v:OFF /c \"\"";
  line += script;
  line += '"';
  for (const std::string& argument : arguments) {
    if (unsafe_batch_argument(argument)) {
      return std::nullopt;
    }
    const bool quote =
        argument.empty() || std::any_of(argument.begin(), argument.end(), [](char c) {
          const auto byte = static_cast<unsigned char>(c);
          return byte < 0x80 && std::isalnum(byte) == 0 &&
                 std::string_view("#$*+-./:?@\\_").find(c) == std::string_view::npos;
        });
    line += ' ';
    if (quote) {
      line += '"';
    }
    line += argument;
    if (quote) {
      line += '"';
    }
  }
  line += '"';
  return line;
}

}  // namespace platform
