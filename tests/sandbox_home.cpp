#include "tests/sandbox_home.hpp"

#include <algorithm>
#include <system_error>

#include "platform/fs.hpp"
#include "tests/must_succeed.hpp"

namespace intake {
namespace {

void create_directories(const std::filesystem::path& path, std::source_location where) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  must_succeed(error, where);
}

// A JSON string's content: a POSIX path may hold a double quote or a control character, which
// written as they are would end the string early or make the file invalid.
std::string json_escaped(std::string_view text) {
  constexpr std::string_view hex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out.append("\\u00").append(1, hex[byte >> 4]).append(1, hex[byte & 0xf]);
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

}  // namespace

std::string settings_json(std::string_view tool_path) {
  std::string path(tool_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  path = json_escaped(path);
  return R"({"env":{"VESK":")" + path + R"(","LIVE":")" + path + R"( live"},"hooks":{}})";
}

toolrun::ToolCommand build_sandbox(const std::filesystem::path& root, std::source_location where) {
  const std::filesystem::path claude = root / ".claude";
  create_directories(claude, where);
  must_succeed(platform::write_file(claude / "settings.json", settings_json(build_tool_path())),
               where);
  must_succeed(platform::write_file(claude / "LIVE_AGENT_IDS.json", live_agent_ids_json), where);
  const std::filesystem::path vorn = root / "vorn";
  create_directories(vorn, where);

  toolrun::ToolCommand command = must_prepare(toolrun::prepare_tool("vesk"), where);
  command.env("HOME", root);
  command.env("USERPROFILE", root);
  command.env("VORN_HOME", vorn);
  return command;
}

}  // namespace intake
