/*
 * Runs one parsed case inside the running test, step by step. CaseRun::run refuses a case with an
 * error in its text, then hands the steps in order to step(). Setup steps leave files in the
 * scratch directory or change m_env, m_unset, m_cwd and m_time_limit, and a later command step
 * reads them all, so the order of the steps matters. run_step starts the tool and compares its
 * output and its end with the expected lines. What does not hold goes through fail(), which
 * throws, unless an update in Overwrite mode rewrites the step and lets the case go on.
 */
#include "toolcheck/case_run.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <source_location>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/abort_report.hpp"
#include "runner/exec/run_context.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_skip.hpp"
#include "toolcheck/case_update.hpp"
#include "toolcheck/golden_compare.hpp"
#include "toolcheck/line_diff.hpp"
#include "toolcheck/scratch.hpp"
#include "toolcheck/tool.hpp"
#include "toolrun/tool_lookup.hpp"

namespace toolcheck {
namespace {

// The abort report at a line of the case file, written before anything unwinds as abort_test
// writes it, so the kept scratch and the report come in the usual order.
[[noreturn]] void fail_at(std::string_view file, std::uint32_t line, std::string message) {
  std::string captured = runner::write_abort_report(message, runner::AbortSite{file, line, 3});
  throw runner::TestAbort(std::move(message), std::source_location::current(), true,
                          std::move(captured));
}

bool on_windows() { return std::filesystem::path::preferred_separator == '\\'; }

// Both spellings of a path a tool may print on Windows; one on POSIX.
std::string redacted(std::string text, const std::filesystem::path& scratch) {
  const std::string native = platform::os_string_of(scratch);
  std::string generic = native;
  std::replace(generic.begin(), generic.end(), '\\', '/');
  for (const std::string& spelling : {native, generic}) {
    for (std::size_t at = text.find(spelling); at != std::string::npos;
         at = text.find(spelling, at)) {
      text.replace(at, spelling.size(), "[SCRATCH]");
      // Steps over the 9 characters of "[SCRATCH]", so the search goes on after the replacement:
      // with the scratch at /tmp/s, /tmp/s/a becomes [SCRATCH]/a.
      at += 9;
    }
  }
  return text;
}

// The command as the case file gives it, each word as it reads back unambiguously: as it is, or
// in single quotes (a quote inside as '\'').
std::string shown_command(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) {
      line += ' ';
    }
    if (!word.empty() && word.find_first_of(" \t\n\r'\"\\$`*?;&|<>()") == std::string::npos) {
      line += word;
      continue;
    }
    line += '\'';
    for (const char c : word) {
      // Inside single quotes nothing escapes a quote, so it closes them, adds \' and opens them
      // again: it's becomes 'it'\''s'.
      line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    line += '\'';
  }
  return line;
}

std::string block_text(const std::vector<BlockLine>& lines) {
  std::string text;
  for (const BlockLine& line : lines) {
    text.append(line.text).append("\n");
  }
  return text;
}

std::string status_text(const StatusExpectation& status) {
  switch (status.kind) {
    case StatusExpectation::Kind::Code:
      return "exit status " + std::to_string(status.code);
    case StatusExpectation::Kind::Failed:
      return "a failure (an exit status but 0)";
    case StatusExpectation::Kind::Signal:
      return "an end by a signal";
    case StatusExpectation::Kind::TimeLimit:
      return "an end at its time limit";
  }
  return {};
}

// The state of one case while it runs. It holds references to the case, the file and the tools, so
// it must not outlive the arguments of run_case.
class CaseRun {
 public:
  CaseRun(const Case& one, const std::filesystem::path& file, std::string_view shown_file,
          const CaseTools& tools)
      : m_case(one), m_file(file), m_shown(shown_file), m_tools(tools) {}

  void run() {
    // A case whose text is wrong runs none of it: half a case proves nothing.
    if (m_case.error) {
      fail_at(m_shown, m_case.error->line, m_case.error->message);
    }
    // The index goes along because update_case_step finds a step by case name and position: an
    // earlier rewrite may have shifted the file's lines, while m_case keeps the old numbers.
    for (std::size_t index = 0; index < m_case.steps.size(); ++index) {
      step(index, m_case.steps[index]);
    }
  }

 private:
  // Adds where the scratch directory is and what becomes of it, but just when one was made; a step
  // that fails before that gets the bare message.
  [[noreturn]] void fail(std::uint32_t line, std::string message) {
    if (m_scratch) {
      message.append("\nscratch: ").append(platform::os_string_of(m_scratch->path()));
      if (runner::tool_check_settings().keep_failed_scratch) {
        message.append(" (kept)");
      } else if (runner::driver_files().undeclared_outputs_dir) {
        message.append(" (kept in TEST_UNDECLARED_OUTPUTS_DIR)");
      } else {
        message.append(" (removed; TOOLCHECK_KEEP_SCRATCH=1 keeps it)");
      }
    }
    fail_at(m_shown, line, std::move(message));
  }

  // Made on first use, so a case that a %skip-on line ends at its start creates no directory.
  // Nothing resets it, so the path stays the same for the whole case.
  Scratch& scratch() {
    if (!m_scratch) {
      m_scratch.emplace();
    }
    return *m_scratch;
  }

  std::vector<std::string> words(const CaseStep& step) {
    const ExpandedWords expanded =
        expand_words(step.words, [&](const std::string& name) -> std::optional<std::string> {
          // Looked up before m_env, so a %env line cannot change what $SCRATCH means in a word.
          if (name == "SCRATCH") {
            return platform::os_string_of(scratch().path());
          }
          // From the end, so the latest value wins: after A=1 and A=2, $A gives 2.
          for (auto it = m_env.rbegin(); it != m_env.rend(); ++it) {
            if (it->first == name) {
              return it->second;
            }
          }
          // There is no fallback to the test's own environment, which would make a case depend on
          // where it runs.
          return std::nullopt;
        });
    if (expanded.unknown) {
      fail(step.line, "$" + *expanded.unknown +
                          " is no variable of this case (it knows $SCRATCH and what %env sets)");
    }
    return expanded.words;
  }

  // A path of the case's, relative to the scratch: refused when it would lead out of it.
  std::filesystem::path inside(const CaseStep& step, const std::string& word) {
    // The result is relative to the scratch directory, with m_cwd already in it, so callers join
    // it to scratch().path() alone. With m_cwd at sub, ../a gives a, while ../../a gives ../a and
    // is refused.
    const std::filesystem::path path = platform::path_from_os_string(word);
    const std::filesystem::path joined = (m_cwd / path).lexically_normal();
    // A rooted word needs its own test, because joining it would drop m_cwd and leave no ".." to
    // find.
    if (path.has_root_name() || path.has_root_directory() ||
        (!joined.empty() && *joined.begin() == "..")) {
      fail(step.line, "\"" + word + "\" is outside the case's scratch directory");
    }
    return joined;
  }

  // Taking words(step)[0] without a check relies on the parser, which rejects a directive with the
  // wrong number of words.
  void step(std::size_t index, const CaseStep& step) {
    using Kind = CaseStep::Kind;
    switch (step.kind) {
      case Kind::Run:
        run_step(index, step);
        return;
      case Kind::WriteFile: {
        std::string bytes;
        for (const BlockLine& line : step.content) {
          bytes += content_line_bytes(line.text);
        }
        const std::filesystem::path path = inside(step, words(step)[0]);
        std::error_code error;
        std::filesystem::create_directories((scratch().path() / path).parent_path(), error);
        std::ofstream out(scratch().path() / path, std::ios::binary | std::ios::trunc);
        out << bytes;
        // The flush makes a failed write show here; in the stream's destructor it would go
        // unnoticed.
        if (error || !out.flush()) {
          fail(step.line, "cannot write " + platform::quoted_path(path));
        }
        return;
      }
      case Kind::MakeDir: {
        std::error_code error;
        std::filesystem::create_directories(scratch().path() / inside(step, words(step)[0]), error);
        if (error) {
          fail(step.line, "cannot make the directory: " + platform::debug_string(error));
        }
        return;
      }
      case Kind::ExpectFile: {
        const std::filesystem::path path = inside(step, words(step)[0]);
        std::ifstream in(scratch().path() / path, std::ios::binary);
        if (!in) {
          fail(step.line, "expected the file " + platform::quoted_path(path) + ", found none");
        }
        // The extra parentheses keep this from being read as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (std::optional<LineMismatch> mismatch = match_block(text, step.content)) {
          fail(step.line, platform::quoted_path(path) + " is not the expected lines, " +
                              mismatch->message + "\n" + platform::quoted_path(path) + ":\n" +
                              text_block(text));
        }
        return;
      }
      case Kind::ExpectNoFile: {
        const std::filesystem::path path = inside(step, words(step)[0]);
        std::error_code error;
        // symlink_status does not follow links, so a dangling link counts as found. A status that
        // cannot be read is not not_found either, and fails the step.
        if (std::filesystem::symlink_status(scratch().path() / path, error).type() !=
            std::filesystem::file_type::not_found) {
          fail(step.line, "expected no " + platform::quoted_path(path) + ", found one");
        }
        return;
      }
      case Kind::ExpectTree:
        expect_tree(step);
        return;
      case Kind::SetEnv: {
        const std::string word = words(step)[0];
        const std::size_t eq = word.find('=');
        m_env.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        m_unset.erase(std::remove(m_unset.begin(), m_unset.end(), word.substr(0, eq)),
                      m_unset.end());
        return;
      }
      case Kind::UnsetEnv: {
        const std::string name = words(step)[0];
        // Drops the values that %env gave, so the name is unknown again in words; the entry in
        // m_unset also takes it out of the tool's environment.
        m_env.erase(std::remove_if(m_env.begin(), m_env.end(),
                                   [&](const auto& entry) { return entry.first == name; }),
                    m_env.end());
        m_unset.push_back(name);
        return;
      }
      case Kind::ChangeDir: {
        const std::filesystem::path path = inside(step, words(step)[0]);
        if (!std::filesystem::is_directory(scratch().path() / path)) {
          fail(step.line, "no directory " + platform::quoted_path(path) + " to change into");
        }
        // The path already holds the old directory, so it replaces m_cwd: from a, the word b gives
        // a/b.
        m_cwd = path;
        return;
      }
      case Kind::TimeLimit: {
        const std::string text = words(step)[0];
        // The test is for "ms" because both units end in s: 10s loses one character and gives
        // 10000 ms, 500ms loses two and gives 500. The limit holds for the commands after it until
        // another replaces it.
        const bool seconds = !text.ends_with("ms");
        const long long amount = std::stoll(text.substr(0, text.size() - (seconds ? 1 : 2)));
        m_time_limit = std::chrono::milliseconds(seconds ? amount * 1000 : amount);
        return;
      }
      case Kind::SkipOn: {
        const std::string system = words(step)[0];
        // One comparison serves both words, as the parser lets through just windows and posix: on
        // POSIX, "posix" gives false == false and skips.
        if ((system == "windows") == on_windows()) {
          runner::skip("the case does not run on " + system);
        }
        return;
      }
      case Kind::SkipUnlessTool: {
        const std::string name = words(step)[0];
        if (!std::holds_alternative<toolrun::ToolCommand>(prepare(name))) {
          runner::skip("the tool " + name + " is not here");
        }
        return;
      }
    }
  }

  void expect_tree(const CaseStep& step) {
    const std::filesystem::path path = inside(step, words(step)[0]);
    const std::filesystem::path root = scratch().path() / path;
    std::error_code error;
    std::vector<std::string> entries;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::string entry = platform::os_string_of(it->path().lexically_relative(root));
      std::replace(entry.begin(), entry.end(), '\\', '/');
      if (it->is_directory()) {
        entry += '/';
      }
      entries.push_back(std::move(entry));
    }
    // An error also ends the loop above, so it is checked before a half-read list can be compared.
    if (error) {
      fail(step.line,
           "cannot list " + platform::quoted_path(path) + ": " + platform::debug_string(error));
    }
    // Directory order is unspecified, so the entries are sorted by bytes, and the case file must
    // list them that way: a.txt comes before a/, since "." is below "/".
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries) {
      text.append(entry).append("\n");
    }
    if (std::optional<LineMismatch> mismatch = match_block(text, step.content)) {
      fail(step.line, "the tree " + platform::quoted_path(path) + " is not the expected entries, " +
                          mismatch->message + "\nentries:\n" + text_block(text));
    }
  }

  // The kit's lookup, with the case's own tools as if TOOL_BIN_EXE_<name> named them, unless the
  // environment really does.
  toolrun::PreparedTool prepare(const std::string& name) const {
    toolrun::LookupContext context = toolrun::process_lookup_context();
    const std::string variable = "TOOL_BIN_EXE_" + name;
    for (const auto& [tool_name, path] : m_tools) {
      // The variable goes into this local context, not into the process's environment. Of two
      // tools with one name the first wins, because its entry then counts as set.
      const bool set = std::any_of(context.environment.begin(), context.environment.end(),
                                   [&](const auto& entry) { return entry.first == variable; });
      if (tool_name == name && !set) {
        context.environment.emplace_back(variable, platform::os_string_of(path));
      }
    }
    return toolrun::prepare_tool(name, context);
  }

  Tool tool(const CaseStep& step, const std::string& name) {
    toolrun::PreparedTool prepared = prepare(name);
    if (std::holds_alternative<toolrun::ToolUnsetError>(prepared)) {
      std::string known;
      for (const auto& entry : m_tools) {
        known.append(known.empty() ? "" : ", ").append(entry.first);
      }
      fail(step.line, "no tool " + name + ": the TOOLS of the case files are " +
                          (known.empty() ? std::string("none") : known) + ", and TOOL_BIN_EXE_" +
                          name + " is unset");
    }
    if (const auto* error = std::get_if<toolrun::ToolLookupError>(&prepared)) {
      fail(step.line, "no tool " + name + ": " + error->debug_string());
    }
    toolrun::ToolCommand command = std::get<toolrun::ToolCommand>(std::move(prepared));
    // Read out before command is moved into the Tool. When the command has arguments of its own,
    // the last one is taken as the tool's path.
    std::filesystem::path tool_path =
        command.arguments().empty() ? command.program()
                                    : platform::path_from_os_string(command.arguments().back());
    return Tool(name, std::move(command), std::move(tool_path));
  }

  void run_step(std::size_t index, const CaseStep& step) {
    const std::vector<std::string> argv = words(step);
    Tool tool = this->tool(step, argv[0]);
    tool.clean_env(scratch()).cwd(scratch().path() / m_cwd);
    for (std::size_t k = 1; k < argv.size(); ++k) {
      tool.arg(argv[k]);
    }
    for (const std::string& name : m_unset) {
      tool.unset(name);
    }
    for (const auto& [name, value] : m_env) {
      tool.env(name, value);
    }
    if (step.input) {
      tool.input(*step.input);
    } else if (step.here_string) {
      // A step made up of the line and one word lets words() expand the here-string and report an
      // unknown variable at the right line. The line feed added to the input is what a shell adds
      // too.
      CaseStep here;
      here.line = step.line;
      here.words = {*step.here_string};
      tool.input(words(here)[0] + "\n");
    }
    if (m_time_limit) {
      tool.time_limit(*m_time_limit);
    }
    const Result result = tool.run();
    const StepEnd end = step_end(result);
    // The path is replaced before the comparison, so the expected lines can say [SCRATCH], and an
    // update writes that instead of the path.
    const std::string out = redacted(result.out(), scratch().path());
    const std::string err = redacted(result.err(), scratch().path());

    // Gathers what is wrong with stdout, stderr and the end, so one failure shows it all.
    std::string problems;
    const std::optional<LineMismatch> out_mismatch = match_block(out, step.out);
    if (out_mismatch) {
      problems.append("stdout is not the expected lines, ").append(out_mismatch->message);
      problems.append(" (- expected, + actual):\n").append(line_diff(block_text(step.out), out));
    }
    const std::optional<LineMismatch> err_mismatch = match_block(err, step.err);
    if (err_mismatch) {
      problems.append("stderr is not the expected lines, ").append(err_mismatch->message);
      problems.append(" (- expected, + actual):\n").append(line_diff(block_text(step.err), err));
    }
    // As the kit's own messages show an end: "status: 3", else "end: killed by signal ...".
    const bool exited = result.end().kind == ToolEnd::Kind::Exited;
    if (!status_holds(step.status, end)) {
      problems.append("expected ").append(status_text(step.status));
      problems.append(exited ? ", got exit status " + std::to_string(result.status())
                             : ", but the tool was " + result.end().description());
      problems.append("\n");
    }
    if (problems.empty()) {
      return;
    }
    const GoldenMode mode = golden_mode();
    if (mode != GoldenMode::Compare) {
      // Gets both streams and the end even if just one of them differs, as the step's expected
      // lines are rewritten as a whole.
      if (std::optional<std::string> error = update_case_step(m_file, m_case.name, index, out, err,
                                                              end, mode == GoldenMode::Review)) {
        fail(step.line, *error);
      }
      // Overwrite treats the step as held and goes on; Review falls through to fail() with a note
      // on where the new lines are.
      if (mode == GoldenMode::Overwrite) {
        return;
      }
      problems.append("the new expected lines are in ")
          .append(platform::quoted_path(review_path(m_file)))
          .append("; review it, then rename it over the case file\n");
    }
    problems.append("command: ").append(shown_command(argv)).append("\n");
    problems.append(exited ? "status: " + std::to_string(result.status())
                           : "end: " + result.end().description());
    problems.append("\n");
    if (!out_mismatch) {
      problems.append("stdout:\n").append(text_block(out));
    }
    if (!err_mismatch) {
      problems.append("stderr:\n").append(text_block(err));
    }
    // fail() starts its own line for the scratch path, so a line feed here would leave a blank
    // one.
    if (problems.ends_with('\n')) {
      problems.pop_back();
    }
    fail(step.line, std::move(problems));
  }

  // An exception ending a Windows tool counts as its signal; an end by the runner (the
  // TEST_TIMEOUT notice, a stop) is no end a case can expect, and reads as its status.
  static StepEnd step_end(const Result& result) {
    const ToolEnd::Kind kind = result.end().kind;
    return StepEnd{result.status(),
                   kind == ToolEnd::Kind::Signal || kind == ToolEnd::Kind::Exception,
                   kind == ToolEnd::Kind::TimeLimit};
  }

  const Case& m_case;
  const std::filesystem::path& m_file;
  std::string_view m_shown;
  const CaseTools& m_tools;
  // Empty until scratch() is first called, which fail() uses to tell whether there is a path to
  // show.
  std::optional<Scratch> m_scratch;
  // Relative to the scratch directory; empty means the scratch directory itself.
  std::filesystem::path m_cwd;
  std::vector<std::pair<std::string, std::string>> m_env;
  std::vector<std::string> m_unset;
  std::optional<std::chrono::milliseconds> m_time_limit;
};

}  // namespace

void run_case(const Case& one, const std::filesystem::path& file, std::string_view shown_file,
              const CaseTools& tools) {
  CaseRun(one, file, shown_file, tools).run();
}

}  // namespace toolcheck
