// The stand-in reminder tool: enough of `vesk new-alarm` to exercise how it takes in a body.
#include <algorithm>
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
#include "platform/os_string.hpp"
#include "platform/pipe.hpp"
#include "platform/program_search.hpp"
#include "platform/std_streams.hpp"

namespace {

constexpr int exit_failure = 1;
constexpr int exit_usage = 2;  // bad command line and rejected bodies alike
constexpr std::string_view usage =
    "usage: vesk new-alarm ID WHEN [--message-file PATH] [--] [BODY...]";

int fail(int status, std::string_view line) {
  (void)platform::write_stderr(std::string(line) + "\n");
  return status;
}

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(prefix[i])) {
      return false;
    }
  }
  return true;
}

// A POSIX-emulation shell turns a slash-led word such as "/gsd-plan-phase" into a path under
// its installation directory, e.g. "C:/Program Files/Git/gsd-plan-phase". A body that begins
// that way is almost certainly not what the user typed.
bool looks_msys_mangled(std::string_view body) {
  if (body.size() < 3 || !is_drive_letter(body[0]) || body[1] != ':' ||
      (body[2] != '/' && body[2] != '\\')) {
    return false;
  }
  std::string rest(body.substr(3));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  for (const std::string_view root :
       {"Program Files/Git/", "Program Files (x86)/Git/", "Git/", "msys64/", "msys32/"}) {
    if (starts_with_ignoring_case(rest, root)) {
      return true;
    }
  }
  return false;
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

std::filesystem::path path_of(const std::string& text) {
  return platform::path_from_os_string(text);
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  if (in.bad()) {
    return std::nullopt;
  }
  return text;
}

// An empty value names no directory, so it counts as unset.
std::optional<std::string> set_variable(const char* name) {
  auto value = platform::get_env(name);
  return value && !value->empty() ? value : std::nullopt;
}

struct NewAlarm {
  std::string id;
  std::string when;
  std::optional<std::string> message_file;
  std::vector<std::string> words;  // the positional body, if any
};

std::variant<NewAlarm, std::string> parse_new_alarm(const std::vector<std::string>& args) {
  NewAlarm alarm;
  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.size() < 2 || arg[0] != '-' || operands.size() < 2) {
      // ID and WHEN come first, so a WHEN such as "-1h" is never mistaken for an option.
      operands.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--message-file") {
      if (i + 1 == args.size()) {
        return std::string("vesk: --message-file needs a PATH");
      }
      alarm.message_file = args[++i];
    } else {
      return "vesk: unknown option " + arg;
    }
  }
  if (operands.size() < 2) {
    return std::string("vesk: new-alarm needs an ID and a WHEN");
  }
  alarm.id = operands[0];
  alarm.when = operands[1];
  alarm.words.assign(operands.begin() + 2, operands.end());
  return alarm;
}

int new_alarm(const std::vector<std::string>& args) {
  auto parsed = parse_new_alarm(args);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    return fail(exit_usage, *error + "; " + std::string(usage));
  }
  const NewAlarm& alarm = std::get<NewAlarm>(parsed);
  if (!valid_id(alarm.id) || alarm.when.empty()) {
    return fail(exit_usage, "NEW-ALARM-INVALID: id must be letters, digits, '-' or '_'");
  }

  // The sandbox: the host's settings file under the home, and the companion tool's home.
  auto home = set_variable("HOME");
  // USERPROFILE is the Windows home, the one platform with an executable suffix.
  if (!home && !platform::executable_suffix().empty()) {
    home = set_variable("USERPROFILE");
  }
  if (!home) {
    return fail(exit_failure, "vesk: HOME is not set");
  }
  const std::filesystem::path settings = path_of(*home) / ".claude" / "settings.json";
  if (!read_file(settings)) {
    return fail(exit_failure, "vesk: cannot read " + settings.string());
  }
  const auto vorn_home = set_variable("VORN_HOME");
  std::error_code error;
  if (!vorn_home || !std::filesystem::is_directory(path_of(*vorn_home), error)) {
    return fail(exit_failure, "vesk: VORN_HOME is not a directory");
  }

  std::string body;
  if (!alarm.words.empty()) {
    for (std::size_t i = 0; i < alarm.words.size(); ++i) {
      body.append(i == 0 ? "" : " ").append(alarm.words[i]);
    }
    if (looks_msys_mangled(body)) {
      return fail(exit_usage,
                  "NEW-ALARM-INVALID: body looks MSYS-mangled (a shell rewrote a /word into a "
                  "Windows path): " +
                      body);
    }
  } else if (alarm.message_file) {
    const auto text = read_file(path_of(*alarm.message_file));
    if (!text) {
      return fail(exit_failure, "vesk: cannot read message file " + *alarm.message_file);
    }
    body = *text;
  } else if (platform::read_standard_input(body)) {
    return fail(exit_failure, "vesk: cannot read standard input");
  }
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
    return fail(exit_usage, "NEW-ALARM-INVALID: empty body");
  }

  const std::filesystem::path stored =
      path_of(*vorn_home) / "alarms" / path_of(alarm.id + ".alarm");
  std::filesystem::create_directories(stored.parent_path(), error);
  std::ofstream out(stored, std::ios::binary | std::ios::trunc);
  out << "id=" << alarm.id << "\nwhen=" << alarm.when << "\n\n" << body;
  out.close();
  if (error || !out) {
    return fail(exit_failure, "vesk: cannot store the alarm under VORN_HOME");
  }
  return fail(0, "NEW-ALARM-SCHEDULED id=" + alarm.id + " when=" + alarm.when);
}

}  // namespace

// What can escape is running out of memory, where the runtime's abort is the right end.
// NOLINTNEXTLINE(bugprone-exception-escape)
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
    return fail(exit_usage, usage);
  }
  args.erase(args.begin());
  return new_alarm(args);
}
