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

// The probed path that did not lead to a regular file.
struct NotFoundError {
  std::filesystem::path path;

  std::string debug_string() const;
};

// The located tool path is not a regular file.
struct ToolLookupError {
  std::optional<NotFoundError> cause;

  std::string debug_string() const;
};

// No candidate path at all: TOOL_BIN_EXE_<name> is unset and nothing is where the test
// executable's directory points.
struct ToolUnsetError {
  std::string variable;                // TOOL_BIN_EXE_<name>
  std::vector<std::string> available;  // the <name>s of the TOOL_BIN_EXE_ variables that are set,
                                       // in environment-block order
  // A help line of the caller's own in place of the lookup's (empty: the lookup's).
  std::string help = {};

  // The lines a test fails with: "`TOOL_BIN_EXE_<name>` is unset", then a help line that lists
  // `available` or, when there is none, points at integration tests. With `help`: that line,
  // then "note: the tools named are ..." listing `available`, when there are any.
  std::string message() const;
};

using PreparedTool = std::variant<ToolCommand, ToolLookupError, ToolUnsetError>;

// The variable holding a command line to start the tool through: TOOL_TARGET_, the build's
// target triple with hyphens turned into underscores and in upper case, then _RUNNER.
std::string runner_variable();

// What the lookup reads from the process, gathered in one place so tests can supply their own.
struct LookupContext {
  platform::EnvironmentEntries environment;  // in environment-block order
  std::optional<std::filesystem::path> current_exe;
  std::optional<std::string> runner;  // the runner variable, when set to valid Unicode
};

// The live process's environment, executable path and runner variable.
LookupContext process_lookup_context();

// Locates the executable `name` (TOOL_BIN_EXE_<name>, else <name>.exe beside the running test
// executable, or beside its parent when that directory is `deps`) and prepares a command for it,
// honouring the runner variable. A path without a directory part is started as the file in the
// current directory that the lookup checked, never searched for. Never aborts: what to do about
// either error is the caller's.
PreparedTool prepare_tool(std::string_view name);
PreparedTool prepare_tool(std::string_view name, const LookupContext& context);

// Splits the runner variable at every single blank, without trimming: two blanks in a row give
// an empty word.
std::vector<std::string> split_runner_words(std::string_view value);

}  // namespace toolrun
