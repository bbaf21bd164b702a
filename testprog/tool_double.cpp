// A scriptable fake tool for tests that need a child process with a chosen behaviour. Everything
// is steered by environment variables that the test sets on the command:
//
//   TOOL_DOUBLE_RECORD      a file path; the double writes there each argument it received
//                           (without the program name) followed by a NUL byte, then the line
//                           "--stdin--\n", then the bytes it read from standard input.
//   TOOL_DOUBLE_SKIP_STDIN  when set (to anything), standard input is never read.
//   TOOL_DOUBLE_STDOUT      text written to standard output.
//   TOOL_DOUBLE_STDERR      text written to standard error.
//   TOOL_DOUBLE_STATUS      exit code (decimal, default 0).
//
// The two texts understand C-style escapes: \n \r \t \\ \" \0 and \xNN (exactly two hex
// digits), so a test can produce line ends or invalid UTF-8 from an environment value. Any
// other backslash is kept as it is. Standard input is read to its end before anything is
// written, so the order of events is fixed: read, record, stdout, stderr, exit.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/args.hpp"
#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "platform/pipe.hpp"
#include "platform/std_streams.hpp"

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out.push_back(c);
      continue;
    }
    const char next = text[i + 1];
    switch (next) {
      case 'n':
        out.push_back('\n');
        ++i;
        break;
      case 'r':
        out.push_back('\r');
        ++i;
        break;
      case 't':
        out.push_back('\t');
        ++i;
        break;
      case '0':
        out.push_back('\0');
        ++i;
        break;
      case '\\':
        out.push_back('\\');
        ++i;
        break;
      case '"':
        out.push_back('"');
        ++i;
        break;
      case 'x': {
        const int high = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        const int low = i + 3 < text.size() ? hex_value(text[i + 3]) : -1;
        if (high < 0 || low < 0) {
          out.push_back(c);
          break;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        i += 3;
        break;
      }
      default:
        out.push_back(c);
        break;
    }
  }
  return out;
}

// Values are read byte-exact where the platform allows; a value that is not valid UTF-8 is
// taken from the raw environment listing.
std::string env_or_empty(std::string_view name) {
  for (const auto& [key, value] : platform::environment_entries()) {
    if (key == name) {
      return value;
    }
  }
  return {};
}

bool env_is_set(std::string_view name) {
  for (const auto& entry : platform::environment_entries()) {
    if (entry.first == name) {
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Unicode arguments where the platform has them (the wide command line on Windows); raw
  // bytes when they are not valid UTF-8, so a POSIX test can still see exactly what it sent.
  auto parsed = platform::process_arguments(argc, argv);
  const std::vector<std::string> args = std::holds_alternative<std::vector<std::string>>(parsed)
                                            ? std::get<std::vector<std::string>>(parsed)
                                            : std::vector<std::string>(argv, argv + argc);
  std::string input;
  if (!env_is_set("TOOL_DOUBLE_SKIP_STDIN")) {
    (void)platform::read_standard_input(input);
  }

  const std::string record_path = env_or_empty("TOOL_DOUBLE_RECORD");
  if (!record_path.empty()) {
    // UTF-8 text; a plain string would be read in the ANSI code page on Windows.
    const std::filesystem::path path = platform::path_from_os_string(record_path);
    std::ofstream record(path, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 1; i < args.size(); ++i) {
      record << args[i] << '\0';
    }
    record << "--stdin--\n" << input;
    if (!record) {
      (void)platform::write_stderr("tool_double: cannot write the record file\n");
      return 120;
    }
  }

  (void)platform::write_stdout(unescape(env_or_empty("TOOL_DOUBLE_STDOUT")));
  (void)platform::write_stderr(unescape(env_or_empty("TOOL_DOUBLE_STDERR")));

  const std::string status = env_or_empty("TOOL_DOUBLE_STATUS");
  return status.empty() ? 0 : static_cast<int>(std::strtol(status.c_str(), nullptr, 10));
}
