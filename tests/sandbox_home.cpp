#include "tests/sandbox_home.hpp"

#include <algorithm>
#include <system_error>

#include "platform/fs.hpp"
#include "platform/spawn_guard.hpp"
#include "text/json_text.hpp"
#include "toolcheck/must_succeed.hpp"

namespace intake {

using toolcheck::must_succeed;

namespace {

// One mkdir in the usual case, a fresh scratch directory as the root; the parents are made only
// when they are missing.
void create_directories(const std::filesystem::path& path, std::source_location where) {
  std::error_code error;
  std::filesystem::create_directory(path, error);
  if (error == std::errc::no_such_file_or_directory) {
    error.clear();
    std::filesystem::create_directories(path, error);
  }
  must_succeed(error, where);
}

}  // namespace

std::string settings_json(std::string_view tool_path) {
  std::string path(tool_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  // A POSIX path may hold a double quote or a control character, which written as they are
  // would end the string early or make the file invalid; its bytes are kept otherwise.
  std::string json = R"({"env":{"VESK":)";
  text::append_json_string(json, path, text::JsonText::Bytes);
  json += R"(,"LIVE":)";
  text::append_json_string(json, path + " live", text::JsonText::Bytes);
  json += R"(},"hooks":{}})";
  return json;
}

toolcheck::Tool build_sandbox(const std::filesystem::path& root, std::source_location where) {
  {
    // The root is usually a scratch directory: once the run's end began removing it, a check it
    // gave up on blocks here for good rather than make the root again through the parents.
    const platform::SpawnGuard layout;
    const std::filesystem::path claude = root / ".claude";
    create_directories(claude, where);
    must_succeed(platform::write_file(claude / "settings.json", settings_json(build_tool_path())),
                 where);
    must_succeed(platform::write_file(claude / "LIVE_AGENT_IDS.json", live_agent_ids_json), where);
    create_directories(root / "vorn", where);
  }

  // Only these three variables, not the kit's home set: the tool is checked in the environment
  // its users give it.
  toolcheck::Tool tool = toolcheck::tool_with_lookup_message("vesk", where);
  tool.env("HOME", root).env("USERPROFILE", root).env("VORN_HOME", root / "vorn");
  return tool;
}

}  // namespace intake
