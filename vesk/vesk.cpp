// The stand-in reminder tool: enough of `vesk new-alarm` to exercise how it takes in a body.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/args.hpp"
#include "platform/env.hpp"
#include "platform/pipe.hpp"
#include "platform/std_streams.hpp"

namespace {

constexpr int exit_invalid = 2;
constexpr int exit_usage = 64;
constexpr int exit_failure = 1;

int fail(int status, std::string_view line) {
  (void)platform::write_stderr(std::string(line) + "\n");
  return status;
}

// A POSIX-emulation shell turns a slash-led word such as "/gsd-plan-phase" into a path under
// its installation directory, e.g. "C:/Program Files/Git/gsd-plan-phase". Such a body is
// almost certainly not what the user typed.
bool looks_msys_mangled(std::string_view body) {
  const bool drive = body.size() >= 3 &&
                     ((body[0] >= 'A' && body[0] <= 'Z') || (body[0] >= 'a' && body[0] <= 'z')) &&
                     body[1] == ':' && body[2] == '/';
  return drive && (body.find("Program Files/Git/") != std::string_view::npos ||
                   body.find("msys64/") != std::string_view::npos ||
                   body.find("Git/usr/") != std::string_view::npos);
}

// Ids name files under VORN_HOME, so they must not be able to climb out of it.
bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 128) {
    return false;
  }
  for (const char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

// Our text is UTF-8; a path built from a plain string would read it in the ANSI code page on
// Windows.
std::filesystem::path path_of(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int new_alarm(const std::vector<std::string>& args) {
  constexpr std::string_view usage =
      "usage: vesk new-alarm <id> <when> [--message-file PATH] [-- <body...>]";
  if (args.size() < 2) {
    return fail(exit_usage, usage);
  }
  const std::string& id = args[0];
  const std::string& when = args[1];
  std::optional<std::string> message_file;
  std::optional<std::string> positional;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--message-file" && i + 1 < args.size()) {
      message_file = args[++i];
    } else if (args[i] == "--") {
      std::string body;
      for (std::size_t j = i + 1; j < args.size(); ++j) {
        body += (j > i + 1 ? " " : "") + args[j];
      }
      positional = body;
      break;
    } else {
      return fail(exit_usage, usage);
    }
  }
  if (!valid_id(id) || when.empty()) {
    return fail(exit_invalid, "NEW-ALARM-INVALID: id must be letters, digits, '-' or '_'");
  }

  // An empty value names no directory, so it counts as unset.
  const auto set = [](const char* name) {
    auto value = platform::get_env(name);
    return value && !value->empty() ? value : std::nullopt;
  };
  const auto home = set("HOME") ? set("HOME") : set("USERPROFILE");
  const auto vorn_home = set("VORN_HOME");
  if (!home || !vorn_home) {
    return fail(exit_failure, "vesk: HOME (or USERPROFILE) and VORN_HOME must be set");
  }

  std::string body;
  if (message_file) {
    const auto text = read_file(path_of(*message_file));
    if (!text) {
      return fail(exit_failure, "vesk: cannot read message file " + *message_file);
    }
    body = *text;
  } else if (positional) {
    if (looks_msys_mangled(*positional)) {
      return fail(exit_invalid,
                  "NEW-ALARM-INVALID: body looks MSYS-mangled (a shell rewrote a /word into a "
                  "Windows path): " +
                      *positional);
    }
    body = *positional;
  } else if (platform::read_standard_input(body)) {
    return fail(exit_failure, "vesk: cannot read standard input");
  }
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
    return fail(exit_invalid, "NEW-ALARM-INVALID: empty body");
  }

  const std::filesystem::path alarm = path_of(*vorn_home) / "alarms" / path_of(id + ".alarm");
  std::error_code error;
  std::filesystem::create_directories(alarm.parent_path(), error);
  std::ofstream out(alarm, std::ios::binary | std::ios::trunc);
  out << "id=" << id << "\nwhen=" << when << "\n\n" << body;
  out.close();
  if (error || !out) {
    return fail(exit_failure, "vesk: cannot store the alarm under VORN_HOME");
  }
  return fail(0, "NEW-ALARM-SCHEDULED id=" + id + " when=" + when);
}

}  // namespace

int main(int argc, char** argv) {
  // The wide command line on Windows; raw bytes when an argument is not valid UTF-8.
  auto parsed = platform::process_arguments(argc, argv);
  std::vector<std::string> args = std::holds_alternative<std::vector<std::string>>(parsed)
                                      ? std::get<std::vector<std::string>>(parsed)
                                      : std::vector<std::string>(argv, argv + argc);
  if (!args.empty()) {
    args.erase(args.begin());  // the program path
  }
  if (args.empty() || args.front() != "new-alarm") {
    return fail(exit_usage,
                "usage: vesk new-alarm <id> <when> [--message-file PATH] [-- <body...>]");
  }
  args.erase(args.begin());
  return new_alarm(args);
}
