#pragma once

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "toolcheck/tool.hpp"

namespace intake {

// The 25 bytes of .claude/LIVE_AGENT_IDS.json: no ids, no last-used id, no line end.
inline constexpr std::string_view live_agent_ids_json = R"({"ids":[],"last_used":""})";

// The absolute path of the tool's executable as the build produced it; it need not exist at
// run time and is not where the tool is started from.
std::string_view build_tool_path();

// The text of .claude/settings.json for `tool_path`, with every backslash turned into a
// forward slash and the path then JSON-escaped (double quotes and control characters), so an
// ordinary path appears byte for byte.
std::string settings_json(std::string_view tool_path);

// Lays out the tool's home under `root` (an existing directory): .claude/settings.json,
// .claude/LIVE_AGENT_IDS.json and an empty vorn/, replacing earlier files of those names and
// keeping everything else. Returns the command for `vesk` with HOME, USERPROFILE and VORN_HOME
// set, and nothing else. Aborts the running test when a step fails; `where` is reported then.
toolcheck::Tool build_sandbox(const std::filesystem::path& root,
                              std::source_location where = std::source_location::current());

}  // namespace intake
