#include "toolrun/tool_lookup.hpp"

#include <system_error>

#include "platform/current_exe.hpp"
#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "platform/program_search.hpp"

namespace toolrun {
namespace {

constexpr std::string_view bin_exe_prefix = "TOOL_BIN_EXE_";

// Exact for a variable's value that is not valid Unicode, too.
std::filesystem::path path_of(std::string_view text) { return platform::path_from_os_string(text); }

// The build's target triple. The Windows build is the one whose executables carry a suffix;
// asking the platform layer keeps the build's operating system out of this library.
std::string_view target_triple() {
  return platform::executable_suffix().empty() ? "x86_64-unknown-linux-gnu"
                                               : "x86_64-pc-windows-msvc";
}

ToolUnsetError unset_error(std::string variable, const LookupContext& context) {
  ToolUnsetError error{std::move(variable), {}};
  for (const auto& entry : context.environment) {
    if (entry.first.starts_with(bin_exe_prefix)) {
      error.available.push_back(entry.first.substr(bin_exe_prefix.size()));
    }
  }
  return error;
}

// `names` in double quotes, separated by ", ".
void append_names(std::string& text, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      text.append(", ");
    }
    text.append(1, '"').append(names[i]).append(1, '"');
  }
}

}  // namespace

std::string NotFoundError::debug_string() const {
  return "NotFoundError { path: " + platform::quoted_path(path) + " }";
}

std::string ToolLookupError::debug_string() const {
  return "ToolLookupError { cause: " + (cause ? "Some(" + cause->debug_string() + ")" : "None") +
         " }";
}

std::string ToolUnsetError::message() const {
  // Built by appending: GCC 12 at -O3 misreports chains of operator+ here (-Wrestrict).
  std::string text;
  text.append(1, '`').append(variable).append("` is unset\n");
  if (!help.empty()) {
    text.append(help);
    if (!available.empty()) {
      text.append("\nnote: the tools named are ");
      append_names(text, available);
    }
    return text;
  }
  if (available.empty()) {
    text.append(
        "help: if this is running within a unit test, move it to an integration test to gain "
        "access to `");
    text.append(variable).append(1, '`');
    return text;
  }
  text.append("help: available binary names are ");
  append_names(text, available);
  return text;
}

std::string runner_variable() {
  std::string variable = "TOOL_TARGET_";
  for (const char c : target_triple()) {
    if (c == '-') {
      variable.push_back('_');
    } else {
      variable.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
  }
  variable.append("_RUNNER");
  return variable;
}

LookupContext process_lookup_context() {
  return {platform::environment_entries(), platform::current_exe(),
          platform::get_env(runner_variable())};
}

std::vector<std::string> split_runner_words(std::string_view value) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = value.find(' ', start);
    words.emplace_back(value.substr(start, blank - start));
    if (blank == std::string_view::npos) {
      return words;
    }
    start = blank + 1;
  }
}

PreparedTool prepare_tool(std::string_view name, const LookupContext& context) {
  std::string variable(bin_exe_prefix);
  variable.append(name);
  std::optional<std::filesystem::path> candidate;
  for (const auto& [key, value] : context.environment) {
    if (platform::environment_names_equal(key, variable)) {
      candidate = path_of(value);
      break;
    }
  }
  if (!candidate && context.current_exe) {
    std::filesystem::path dir = context.current_exe->parent_path();
    if (dir.filename() == "deps") {
      dir = dir.parent_path();
    }
    std::filesystem::path beside = dir / path_of(name);
    beside += path_of(platform::executable_suffix());
    std::error_code error;
    if (std::filesystem::exists(beside, error)) {
      candidate = std::move(beside);
    }
  }
  if (!candidate) {
    return unset_error(std::move(variable), context);
  }

  std::error_code error;
  if (!std::filesystem::is_regular_file(*candidate, error)) {
    return ToolLookupError{NotFoundError{*candidate}};
  }
  // A path without a directory part is the file in the current directory that was just
  // checked; started as a bare name it would be searched for instead, and could run another
  // program of that name or none. The error above keeps the path as it was given.
  std::filesystem::path program = std::move(*candidate);
  if (!program.has_parent_path()) {
    program = std::filesystem::path(".") / program;
  }
  if (!context.runner) {
    return ToolCommand(std::move(program));
  }
  std::vector<std::string> words = split_runner_words(*context.runner);
  ToolCommand command(path_of(words.front()));
  for (std::size_t i = 1; i < words.size(); ++i) {
    command.arg(std::move(words[i]));
  }
  command.arg(program);
  return command;
}

PreparedTool prepare_tool(std::string_view name) {
  return prepare_tool(name, process_lookup_context());
}

}  // namespace toolrun
