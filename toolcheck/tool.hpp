#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolcheck/redaction.hpp"
#include "toolcheck/result.hpp"
#include "toolcheck/scratch.hpp"
#include "toolrun/tool_command.hpp"

namespace toolcheck {

// A command-line tool to run, built up by chaining and run as often as wanted (running does not
// consume it). Arguments reach the tool exactly as given, one by one (on Windows the command line
// is quoted so the C runtime splits it back into the same words). The tool's environment is the
// test program's (or, after clean_env(), only a few of its variables) with the changes made here,
// in the order made: a later env() or unset() of a name replaces an earlier one (on Windows names
// match without regard to case). It starts in the test program's current directory unless cwd()
// says otherwise.
class Tool {
 public:
  // The program at `program`, started as it is (a bare name is searched for on PATH). Its name
  // for messages is the file name without its extension.
  explicit Tool(std::filesystem::path program);
  // Takes over a prepared command of the tool named `name`; `tool_path` is the tool's own file
  // when the command starts it through a runner.
  Tool(std::string name, toolrun::ToolCommand command, std::filesystem::path tool_path);

  Tool& arg(std::string argument);
  Tool& arg(const char* argument) { return arg(std::string(argument)); }
  // A path goes as its OS text, exact even when it is not valid Unicode.
  Tool& arg(const std::filesystem::path& argument);
  Tool& args(std::initializer_list<std::string_view> arguments);
  // The same from a list held elsewhere (a row of a table of cases).
  Tool& args(const std::vector<std::string>& arguments);
  Tool& env(std::string name, std::string value);
  Tool& env(std::string name, const char* value) {
    return env(std::move(name), std::string(value));
  }
  Tool& env(std::string name, const std::filesystem::path& value);
  Tool& unset(std::string name);
  // The bytes the tool reads on standard input (none by default: it sees end-of-input at once).
  // Not called stdin(): the C library may define that name as a macro.
  Tool& input(std::string bytes);
  // Applies `scratch`'s home variables (Scratch::home_environment) and lets golden checks redact
  // its path; the scratch must outlive the runs.
  Tool& home(const Scratch& scratch);
  // A clean environment, for a tool that must see nothing of the machine it runs on: the tool no
  // longer gets the test program's variables, only those a program needs to start (POSIX: PATH;
  // Windows: PATH, PATHEXT, SystemRoot, SystemDrive, windir, ComSpec), plus home(scratch), the
  // temporary directory pointed at `scratch`/tmp (created now; POSIX: TMPDIR, Windows: TEMP and
  // TMP), LC_ALL=C, and whatever env() sets, before or after this call. Aborts the running test
  // when the directory cannot be made.
  Tool& clean_env(const Scratch& scratch,
                  std::source_location where = std::source_location::current());
  // Starts the tool in `directory`: a relative one is taken from the scratch given to home() or
  // clean_env() (when the tool runs), else from the test program's current directory. Its
  // relative arguments and the files it writes as ./name then stay inside that directory, apart
  // from other tests'. The directory must exist when the tool runs.
  Tool& cwd(std::filesystem::path directory);
  // Starts the tool in the scratch directory itself.
  Tool& cwd(const Scratch& scratch) { return cwd(scratch.path()); }
  // Ends the tool, and whatever it started, once it has run this long: on POSIX its process
  // group, on Windows its job; also when the tool itself has exited and something it started
  // still holds its output. Reading the output stops then too, and the run returns within a
  // second of the limit (platform::time_limit_grace) with what the tool wrote so far, status 1
  // and the end ToolEnd::Kind::TimeLimit. A run that sets none has the run's TOOLCHECK_TIME_LIMIT
  // (seconds), or no limit when that is unset.
  Tool& time_limit(std::chrono::milliseconds limit);
  // One more redaction for golden checks of this tool's results (after the scratch and the
  // tool's path).
  Tool& redact(std::string text, std::string placeholder);
  Tool& redact_pattern(const std::string& pattern, std::string placeholder);
  // Turns one default redaction off for this tool's results, or all of them (Redactions).
  Tool& without_redaction(DefaultRedaction rule);
  Tool& without_default_redactions();

  // Runs the tool to its end with its three standard streams as pipes, and returns what it gave.
  // Aborts the running test with "spawn <name>: " and the OS error when it cannot be started or
  // waited for ("spawn <name>: no directory <path> to start in" when cwd() names none).
  Result run(std::source_location where = std::source_location::current()) const;

  const std::string& name() const { return m_name; }
  const std::filesystem::path& tool_path() const { return m_tool_path; }
  // The command line as the failure messages show it.
  std::string command_line() const;
  const toolrun::ToolCommand& command() const { return m_command; }

 private:
  std::string m_name;
  toolrun::ToolCommand m_command;
  std::filesystem::path m_tool_path;
  std::optional<std::filesystem::path> m_scratch;
  std::optional<std::filesystem::path> m_directory;  // as given to cwd()
  Redactions m_redactions;
};

// The tool `name` of this build: the file named by TOOL_BIN_EXE_<name>, else <name> (with the
// platform's executable suffix) beside the test program. Aborts the running test when neither
// names a file: when no path names it at all, with "`TOOL_BIN_EXE_<name>` is unset" and a help
// line naming the places looked at and the ways to name the tool (the variable, CTest's
// runner_discover_tests(... TOOLS), Tool(path) for an installed tool), then a note of the tools
// that are named, if any; as a failed set-up step ("an operation that had to succeed returned
// an error: ToolLookupError ...") when the path is no regular file. A tool installed on the
// machine is checked as Tool("name") (searched for on PATH) or Tool(path).
Tool tool(std::string_view name, std::source_location where = std::source_location::current());
// As tool(name), but a tool that nothing names fails with the lookup's own two lines
// (toolrun::ToolUnsetError::message), for a program whose users rely on that text.
Tool tool_with_lookup_message(std::string_view name,
                              std::source_location where = std::source_location::current());

}  // namespace toolcheck
