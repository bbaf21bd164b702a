#include "toolrun/tool_lookup.hpp"

#include <system_error>

#include "platform/current_exe.hpp"
#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "platform/program_search.hpp"
#include "runner/exec/test_abort.hpp"

namespace toolrun {
namespace {

constexpr std::string_view bin_exe_prefix = "TOOL_BIN_EXE_";

// Exact for a variable's value that is not valid Unicode, too.
std::filesystem::path path_of(std::string_view text) { return platform::path_from_os_string(text); }

std::string missing_tool_message(std::string_view name, const LookupContext& context) {
  // Built by appending: GCC 12 at -O3 misreports chains of operator+ here (-Wrestrict).
  std::string variable(bin_exe_prefix);
  variable.append(name);
  std::string names;
  for (const auto& entry : context.environment) {
    if (entry.first.starts_with(bin_exe_prefix)) {
      if (!names.empty()) {
        names.append(", ");
      }
      names.append(1, '"').append(entry.first, bin_exe_prefix.size()).append(1, '"');
    }
  }
  std::string message;
  message.append(1, '`').append(variable).append("` is unset\n");
  if (names.empty()) {
    message.append(
        "help: if this is running within a unit test, move it to an integration test to gain "
        "access to `");
    message.append(variable).append(1, '`');
  } else {
    message.append("help: available binary names are ").append(names);
  }
  return message;
}

}  // namespace

LookupContext process_lookup_context() {
  return {platform::environment_entries(), platform::current_exe(),
          platform::get_env(runner_variable)};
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

std::variant<ToolCommand, ToolLookupError> prepare_tool(std::string_view name,
                                                        const LookupContext& context) {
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
    runner::abort_test(missing_tool_message(name, context));
  }

  std::error_code error;
  if (!std::filesystem::is_regular_file(*candidate, error)) {
    return ToolLookupError{NotFoundError{*candidate}};
  }
  if (!context.runner) {
    return ToolCommand(*candidate);
  }
  std::vector<std::string> words = split_runner_words(*context.runner);
  ToolCommand command(path_of(words.front()));
  for (std::size_t i = 1; i < words.size(); ++i) {
    command.arg(std::move(words[i]));
  }
  command.arg(*candidate);
  return command;
}

std::variant<ToolCommand, ToolLookupError> prepare_tool(std::string_view name) {
  return prepare_tool(name, process_lookup_context());
}

}  // namespace toolrun
