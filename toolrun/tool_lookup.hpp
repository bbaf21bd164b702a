#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/child_environment.hpp"
#include "toolrun/tool_command.hpp"

namespace toolrun {

// The variable holding a command line to start the tool through: TOOL_TARGET_, the build's
// target triple with hyphens turned into underscores and in upper case, then _RUNNER.
#if defined(_WIN32)
inline constexpr std::string_view runner_variable = "TOOL_TARGET_X86_64_PC_WINDOWS_MSVC_RUNNER";
#else  // the native build, x86_64-unknown-linux-gnu
inline constexpr std::string_view runner_variable = "TOOL_TARGET_X86_64_UNKNOWN_LINUX_GNU_RUNNER";
#endif

// What the lookup reads from the process, gathered in one place so tests can supply their own.
struct LookupContext {
  platform::EnvironmentEntries environment;  // in environment-block order
  std::optional<std::filesystem::path> current_exe;
  std::optional<std::string> runner;  // the runner variable, when set to valid Unicode
};

// The live process's environment, executable path and runner variable.
LookupContext process_lookup_context();

// prepare_tool over `context`: same rules, same abort.
std::variant<ToolCommand, ToolLookupError> prepare_tool(std::string_view name,
                                                        const LookupContext& context);

// Splits the runner variable at every single blank, without trimming: two blanks in a row give
// an empty word.
std::vector<std::string> split_runner_words(std::string_view value);

}  // namespace toolrun
