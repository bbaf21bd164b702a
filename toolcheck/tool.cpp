/*
 * Builds a command for an external tool by chaining, runs it and packs how it ended and what it
 * wrote into a Result. Arguments, environment, input and time limit go straight into m_command;
 * the directory, scratch path and redactions are kept beside it and joined in by run(), so home()
 * and cwd() may come in either order. tool() and tool_with_lookup_message() find a tool by name
 * and share tool_from(). A failed lookup or start aborts the test instead of returning an error.
 */
#include "toolcheck/tool.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/current_exe.hpp"
#include "platform/home_environment.hpp"
#include "platform/os_error.hpp"
#include "platform/os_string.hpp"
#include "platform/process.hpp"
#include "platform/windows_command_line.hpp"
#include "runner/exec/run_context.hpp"
#include "runner/exec/test_abort.hpp"
#include "toolcheck/must_succeed.hpp"
#include "toolrun/tool_lookup.hpp"

namespace toolcheck {
namespace {

// A word of the command line as messages show it: as it is when that reads back unambiguously,
// else in single quotes (a quote inside as '\'').
std::string shown_word(std::string_view word) {
  // An empty word is not plain, since it would vanish from the line; it comes out as ''. A
  // backslash also forces the quotes, so a native Windows path is shown as 'C:\a\b'.
  const bool plain =
      !word.empty() && word.find_first_of(" \t\n\r'\"\\$`*?;&|<>()") == std::string_view::npos;
  if (plain) {
    return std::string(word);
  }
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Both spellings of a path a tool may print on Windows; one on POSIX.
void add_path_redaction(Redactions& redactions, const std::filesystem::path& path,
                        const std::string& placeholder) {
  const std::string native = platform::os_string_of(path);
  redactions.literal(native, placeholder);
  std::string generic = native;
  std::replace(generic.begin(), generic.end(), '\\', '/');
  if (generic != native) {
    redactions.literal(generic, placeholder);
  }
}

// The kit's help for a tool that nothing names: where it looked and the ways to name the tool.
std::string kit_lookup_help(std::string_view name, const std::string& variable,
                            const std::filesystem::path& beside) {
  std::string help = "help: no ";
  help.append(name).append(" beside the test program");
  if (!beside.empty()) {
    help.append(" (").append(platform::quoted_path(beside)).append(")");
  }
  help.append("; set ").append(variable).append(
      " to the tool's path (CTest: runner_discover_tests(");
  help.append("... TOOLS ").append(name).append("=<path>)), or check an installed tool as ");
  help.append("toolcheck::Tool(\"").append(name).append("\"), found on PATH");
  return help;
}

// The limit is passed in by run() and filled in for TimeLimit alone. TimeLimit and Runner leave
// the code at 0; the status a Result has for them comes from the tool's output instead.
ToolEnd end_of(const platform::ProcessEnd& end, std::optional<std::chrono::milliseconds> limit) {
  using Kind = platform::ProcessEnd::Kind;
  switch (end.kind) {
    case Kind::Exited:
      return {ToolEnd::Kind::Exited, end.code, {}, {}};
    case Kind::Signalled:
      return {ToolEnd::Kind::Signal, end.code, end.signal_name, {}};
    case Kind::Exception:
      return {ToolEnd::Kind::Exception, end.code, {}, {}};
    case Kind::TimeLimit:
      return {ToolEnd::Kind::TimeLimit, 0, {}, limit.value_or(std::chrono::milliseconds(0))};
    case Kind::Runner:
      return {ToolEnd::Kind::Runner, 0, {}, {}};
  }
  return {};
}

}  // namespace

// Members are initialised in the order the class declares them, so `program` is read for the name
// and the command before the last one moves it away.
Tool::Tool(std::filesystem::path program)
    : m_name(platform::os_string_of(program.stem())),
      m_command(program),
      m_tool_path(std::move(program)) {}

Tool::Tool(std::string name, toolrun::ToolCommand command, std::filesystem::path tool_path)
    : m_name(std::move(name)), m_command(std::move(command)), m_tool_path(std::move(tool_path)) {}

Tool& Tool::arg(std::string argument) {
  m_command.arg(std::move(argument));
  return *this;
}

Tool& Tool::arg(const std::filesystem::path& argument) {
  m_command.arg(argument);
  return *this;
}

Tool& Tool::args(std::initializer_list<std::string_view> arguments) {
  m_command.args(arguments);
  return *this;
}

Tool& Tool::args(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    arg(argument);
  }
  return *this;
}

Tool& Tool::env(std::string name, std::string value) {
  m_command.env(std::move(name), std::move(value));
  return *this;
}

Tool& Tool::env(std::string name, const std::filesystem::path& value) {
  m_command.env(std::move(name), value);
  return *this;
}

Tool& Tool::unset(std::string name) {
  m_command.unset(std::move(name));
  return *this;
}

Tool& Tool::input(std::string bytes) {
  m_command.input(std::move(bytes));
  return *this;
}

Tool& Tool::home(const Scratch& scratch) {
  for (EnvChange& change : scratch.home_environment()) {
    if (change.value) {
      m_command.env(std::move(change.name), std::move(*change.value));
    } else {
      m_command.unset(std::move(change.name));
    }
  }
  // run() needs this path for two things: as the base of a relative cwd() and as the text redacted
  // to [SCRATCH]. A later call with another scratch replaces it.
  m_scratch = scratch.path();
  return *this;
}

// The home, the temporary directory and LC_ALL go in as ordinary changes, so they replace an
// earlier env() of the same names: to run in another locale, set LC_ALL after this call.
Tool& Tool::clean_env(const Scratch& scratch, std::source_location where) {
  m_command.clean_environment(platform::start_environment_names());
  home(scratch);
  const std::filesystem::path temp = scratch.make_dir("tmp", where);
  for (auto& [name, value] : platform::temp_environment(temp)) {
    // Each entry must hold a value: unlike home(), this loop has no branch for a removal.
    m_command.env(std::move(name), std::move(*value));
  }
  // The C locale exists everywhere; a tool's messages and sorting then read the same on every
  // machine.
  m_command.env("LC_ALL", std::string("C"));
  return *this;
}

Tool& Tool::cwd(std::filesystem::path directory) {
  m_directory = std::move(directory);
  return *this;
}

Tool& Tool::time_limit(std::chrono::milliseconds limit) {
  m_command.time_limit(limit);
  return *this;
}

Tool& Tool::redact(std::string text, std::string placeholder) {
  m_redactions.literal(std::move(text), std::move(placeholder));
  return *this;
}

Tool& Tool::without_redaction(DefaultRedaction rule) {
  m_redactions.without(rule);
  return *this;
}

Tool& Tool::without_default_redactions() {
  m_redactions.without_defaults();
  return *this;
}

Tool& Tool::redact_pattern(const std::string& pattern, std::string placeholder) {
  m_redactions.pattern(pattern, std::move(placeholder));
  return *this;
}

std::string Tool::command_line() const {
  std::string line = shown_word(platform::os_string_of(m_command.program()));
  for (const std::string& argument : m_command.arguments()) {
    line.append(" ").append(shown_word(argument));
  }
  return line;
}

Result Tool::run(std::source_location where) const {
  // The tool's own limit wins, even when it is the longer one: 300 ms here with 250 ms in the
  // settings gives 300 ms. Both may be empty, which means no limit.
  const std::optional<std::chrono::milliseconds> limit =
      m_command.limit() ? m_command.limit() : runner::tool_check_settings().time_limit;
  // run() is const, so the directory is set on a copy of the command; without cwd(), m_command
  // itself runs and no copy is made.
  std::optional<toolrun::ToolCommand> placed;
  std::filesystem::path directory;
  if (m_directory) {
    // With the scratch at /tmp/s, "sub" becomes /tmp/s/sub. An absolute directory, or a relative
    // one without a scratch, stays as given.
    directory = m_scratch && m_directory->is_relative() ? *m_scratch / *m_directory : *m_directory;
    placed.emplace(m_command);
    placed->working_directory(directory);
  }
  auto ran = (placed ? *placed : m_command).run_to_end(limit, command_line());
  if (const auto* error = std::get_if<std::error_code>(&ran)) {
    // Looked at only once the start has failed, to choose the message. With the error_code
    // overload, a check that itself fails counts as no directory instead of throwing.
    std::error_code ignored;
    if (m_directory && !std::filesystem::is_directory(directory, ignored)) {
      runner::abort_test(
          "spawn " + m_name + ": no directory " + platform::quoted_path(directory) + " to start in",
          where);
    }
    // Names the first argument the batch check rejects, which the error code alone cannot tell;
    // for other errors it stays empty.
    std::string culprit;
    if (*error == platform::ProcessErrc::UnsafeBatchArgument) {
      for (const std::string& argument : m_command.arguments()) {
        if (platform::unsafe_batch_argument(argument)) {
          culprit = "argument " + shown_word(argument) + ": ";
          break;
        }
      }
    }
    // The code below relies on abort_test() not returning: std::get would throw while `ran` still
    // holds an error.
    runner::abort_test("spawn " + m_name + ": " + culprit + platform::debug_string(*error), where);
  }
  toolrun::ToolOutput& output = std::get<toolrun::EndedToolRun>(ran).output;
  const ToolEnd end = end_of(std::get<toolrun::EndedToolRun>(ran).end, limit);
  // The scratch first: the tool usually lives outside it, but its path may be inside.
  Redactions redactions;
  if (m_scratch && m_redactions.uses(DefaultRedaction::ScratchPath)) {
    add_path_redaction(redactions, *m_scratch, "[SCRATCH]");
  }
  if (m_redactions.uses(DefaultRedaction::ToolPath)) {
    add_path_redaction(redactions, m_tool_path, "[TOOL]");
  }
  // The caller's rules follow the path rules. The Result sees only this local set, so append()
  // must also carry over which defaults are off, such as the one for durations.
  redactions.append(m_redactions);
  return Result(end, output.status, std::move(output.stdout_bytes), std::move(output.stderr_bytes),
                command_line(), std::move(redactions), m_scratch);
}

namespace {

// Reads the tool's path from a command fresh from the lookup. Once a caller has added an argument,
// the last one would no longer be the tool.
Tool tool_from(std::string_view name, toolrun::PreparedTool prepared, std::source_location where) {
  toolrun::ToolCommand command = must_prepare(std::move(prepared), where);
  // Started through a runner, the tool's own path is the command's last argument.
  std::filesystem::path tool_path = command.arguments().empty()
                                        ? command.program()
                                        : platform::path_from_os_string(command.arguments().back());
  return Tool(std::string(name), std::move(command), std::move(tool_path));
}

}  // namespace

Tool tool(std::string_view name, std::source_location where) {
  toolrun::PreparedTool prepared = toolrun::prepare_tool(name);
  // Only the error for a tool that nothing names gets the kit's help, written into `prepared` in
  // place before tool_from() reports it. Other errors and a found tool pass through unchanged.
  if (auto* unset = std::get_if<toolrun::ToolUnsetError>(&prepared)) {
    const std::optional<std::filesystem::path> exe = platform::current_exe();
    unset->help =
        kit_lookup_help(name, unset->variable, exe ? exe->parent_path() : std::filesystem::path());
  }
  return tool_from(name, std::move(prepared), where);
}

Tool tool_with_lookup_message(std::string_view name, std::source_location where) {
  return tool_from(name, toolrun::prepare_tool(name), where);
}

}  // namespace toolcheck
