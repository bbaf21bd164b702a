#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "platform/process.hpp"

namespace toolrun {

// The tool's exit status and both output streams, complete and unaltered.
struct ToolOutput {
  std::uint32_t status = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;

  bool success() const { return status == 0; }
};

// A tool run as the kit sees it: the output, and how the tool ended.
struct EndedToolRun {
  ToolOutput output;
  platform::ProcessEnd end;
};

// The prepared invocation of the tool. Running it does not consume it.
class ToolCommand {
 public:
  explicit ToolCommand(std::filesystem::path program);

  // Environment overrides, applied on top of the test process's environment in the child only.
  // Setting a name again replaces its value (on Windows, names match without regard to case).
  ToolCommand& env(std::string name, std::string value);
  ToolCommand& env(std::string name, const std::filesystem::path& value);
  // Takes `name` out of the child's environment, replacing any override of it; a later env()
  // of the name sets it again.
  ToolCommand& unset(std::string name);
  ToolCommand& args(std::initializer_list<std::string_view> arguments);
  ToolCommand& arg(std::string argument);
  ToolCommand& arg(const std::filesystem::path& argument);
  // Bytes fed to the tool's standard input, replacing any earlier input.
  ToolCommand& input(std::string bytes);
  ToolCommand& time_limit(std::chrono::milliseconds limit);
  // Starts the tool in `directory` (a relative one taken from the test process's current
  // directory) instead of the test process's current directory.
  ToolCommand& working_directory(std::filesystem::path directory);
  // The environment the overrides apply to holds only the test process's variables named in
  // `kept`, instead of all of them.
  ToolCommand& clean_environment(std::vector<std::string> kept);

  // Starts the tool with all three standard streams as pipes, feeds the input, drains both
  // outputs, waits, and returns its output; or the OS error when it cannot be started or waited
  // for. No thread or child is left behind when it returns. While it runs, the tool is noted in
  // the calling thread's ToolGroup as `shown` (by default the program and arguments, spaced).
  std::variant<ToolOutput, std::error_code> run(std::string_view shown = {}) const;
  // run, also telling how the tool ended; `default_limit` applies when no time_limit was set.
  // With a limit the deadline holds even for what the tool left running with its output (see
  // platform::ChildProcess::communicate_end).
  std::variant<EndedToolRun, std::error_code> run_to_end(
      std::optional<std::chrono::milliseconds> default_limit = std::nullopt,
      std::string_view shown = {}) const;

  const std::filesystem::path& program() const { return m_program; }
  const std::vector<std::string>& arguments() const { return m_arguments; }
  const std::vector<std::pair<std::string, std::string>>& overrides() const { return m_overrides; }
  const std::vector<std::string>& removals() const { return m_removals; }
  const std::optional<std::string>& stdin_bytes() const { return m_input; }
  const std::filesystem::path& working_directory() const { return m_directory; }
  const std::optional<std::vector<std::string>>& kept_environment() const { return m_kept; }
  const std::optional<std::chrono::milliseconds>& limit() const { return m_time_limit; }

 private:
  std::filesystem::path m_program;
  std::vector<std::string> m_arguments;
  std::vector<std::pair<std::string, std::string>> m_overrides;
  std::vector<std::string> m_removals;  // no name of m_overrides among them
  std::optional<std::string> m_input;
  std::optional<std::chrono::milliseconds> m_time_limit;
  std::filesystem::path m_directory;  // empty: the test process's
  std::optional<std::vector<std::string>> m_kept;
};

}  // namespace toolrun
