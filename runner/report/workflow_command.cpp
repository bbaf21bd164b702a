/*
 * Assembles a workflow command in one string, escaping the file, title and message while `kind`
 * goes in unchanged.
 */
#include "runner/report/workflow_command.hpp"

namespace runner {
namespace {

// Each input character is looked at once and the output never again, so the '%' of an added escape
// stays single, while a "%0A" in the input becomes "%250A".
void append_escaped(std::string& out, std::string_view text, bool property) {
  for (const char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case ':':
        out += property ? "%3A" : ":";
        break;
      case ',':
        out += property ? "%2C" : ",";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

std::string workflow_command(std::string_view kind, std::string_view file, std::uint32_t line,
                             std::string_view title, std::string_view message) {
  std::string command = "::";
  command += kind;
  command += " file=";
  append_escaped(command, file, true);
  command += ",line=";
  command += std::to_string(line);
  command += ",title=";
  append_escaped(command, title, true);
  // This bare "::" ends the properties; colons after it belong to the message and need no escape.
  command += "::";
  append_escaped(command, message, false);
  command += '\n';
  return command;
}

}  // namespace runner
