/*
 * Collects the settings of one tool invocation and runs it as a child process. The setters only
 * store and return the command itself, so calls chain; a process starts only in run or run_to_end,
 * which are const and leave the settings as they were for another run. run_to_end does the work,
 * and run passes on only the output part of its result.
 */
#include "toolrun/tool_command.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/child_environment.hpp"
#include "platform/os_string.hpp"
#include "platform/process.hpp"
#include "platform/tool_group.hpp"

namespace toolrun {

ToolCommand::ToolCommand(std::filesystem::path program) : m_program(std::move(program)) {}

ToolCommand& ToolCommand::env(std::string name, std::string value) {
  // The removal goes first, so a name never stands in both lists: unset("X") and then env("X",
  // "1") leaves only the override.
  std::erase_if(m_removals, [&](const std::string& removed) {
    return platform::environment_names_equal(removed, name);
  });
  for (auto& entry : m_overrides) {
    if (platform::environment_names_equal(entry.first, name)) {
      // Only the value changes; the entry keeps its place and the spelling it was first given.
      entry.second = std::move(value);
      return *this;
    }
  }
  m_overrides.emplace_back(std::move(name), std::move(value));
  return *this;
}

// Paths travel as their OS text (WTF-8 on Windows), which is lossless, so a path that is not valid
// Unicode still reaches the tool as it is.
ToolCommand& ToolCommand::env(std::string name, const std::filesystem::path& value) {
  return env(std::move(name), platform::os_string_of(value));
}

ToolCommand& ToolCommand::unset(std::string name) {
  std::erase_if(m_overrides, [&](const auto& entry) {
    return platform::environment_names_equal(entry.first, name);
  });
  // A name already removed is not added twice.
  for (const std::string& removed : m_removals) {
    if (platform::environment_names_equal(removed, name)) {
      return *this;
    }
  }
  m_removals.push_back(std::move(name));
  return *this;
}

ToolCommand& ToolCommand::args(std::initializer_list<std::string_view> arguments) {
  for (const std::string_view argument : arguments) {
    // Copies the text, so the caller's views need not outlive this call. Repeated calls add to the
    // list.
    m_arguments.emplace_back(argument);
  }
  return *this;
}

ToolCommand& ToolCommand::arg(std::string argument) {
  m_arguments.push_back(std::move(argument));
  return *this;
}

ToolCommand& ToolCommand::arg(const std::filesystem::path& argument) {
  return arg(platform::os_string_of(argument));
}

ToolCommand& ToolCommand::input(std::string bytes) {
  m_input = std::move(bytes);
  return *this;
}

ToolCommand& ToolCommand::time_limit(std::chrono::milliseconds limit) {
  m_time_limit = limit;
  return *this;
}

ToolCommand& ToolCommand::working_directory(std::filesystem::path directory) {
  m_directory = std::move(directory);
  return *this;
}

ToolCommand& ToolCommand::clean_environment(std::vector<std::string> kept) {
  // An empty list still counts as set and keeps no variable, unlike never calling this.
  m_kept = std::move(kept);
  return *this;
}

std::variant<ToolOutput, std::error_code> ToolCommand::run(std::string_view shown) const {
  auto ran = run_to_end(std::nullopt, shown);
  if (auto* error = std::get_if<std::error_code>(&ran)) {
    return *error;
  }
  return std::move(std::get<EndedToolRun>(ran).output);
}

std::variant<EndedToolRun, std::error_code> ToolCommand::run_to_end(
    std::optional<std::chrono::milliseconds> default_limit, std::string_view shown) const {
  // The values are matched by position, so their order matters.
  auto started = platform::ChildProcess::start(
      {m_program, m_arguments, m_overrides, m_removals, m_kept, m_directory});
  if (auto* error = std::get_if<std::error_code>(&started)) {
    return *error;
  }
  platform::ChildProcess& child = std::get<platform::ChildProcess>(started);
  std::string line(shown);
  if (line.empty()) {
    line = platform::os_string_of(m_program);
    for (const std::string& argument : m_arguments) {
      // Joined without quoting, so "a b" looks like two arguments; this text is for display, not
      // for starting anything.
      line.append(" ").append(argument);
    }
  }
  // Noted while the tool runs, for a hang notice naming it.
  const platform::RunningToolNote note(std::move(line), child.id());
  EndedToolRun ran;
  // The command's own limit wins whenever one is set, even a longer one: 5000 ms here beats a
  // default of 1000 ms. On an error, output read so far is dropped.
  const auto ended =
      child.communicate_end(m_input, ran.output.stdout_bytes, ran.output.stderr_bytes,
                            m_time_limit ? m_time_limit : default_limit);
  if (const auto* error = std::get_if<std::error_code>(&ended)) {
    return *error;
  }
  ran.end = std::get<platform::ProcessEnd>(ended);
  // Copied because run hands back the output without the end.
  ran.output.status = ran.end.status;
  return ran;
}

}  // namespace toolrun
