#include "toolcheck/tool.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/current_exe.hpp"
#include "platform/fs.hpp"
#include "platform/os_string.hpp"
#include "platform/program_search.hpp"
#include "platform/tool_group.hpp"
#include "runner/exec/test_abort.hpp"
#include "testing/read_file.hpp"
#include "testing/scoped_env.hpp"
#include "toolcheck/kit_test_support.hpp"
#include "toolcheck/line_diff.hpp"
#include "toolcheck/tool_end_rows_test_support.hpp"
#include "toolrun/tool_lookup.hpp"

namespace toolcheck {

// A helper program built beside this test program.
Tool helper(std::string_view name) {
  return Tool(platform::current_exe()->parent_path() /
              (std::string(name) + std::string(platform::executable_suffix())));
}

namespace {

using test_support::abort_message;

namespace fs = std::filesystem;
using ::test_support::ScopedEnv;

// `text` as tool_double's output variables take it: a backslash (a Windows path's) doubled.
std::string escaped(const std::string& text) {
  // The helper turns sequences such as \n and \x00 in these variables into bytes, so a path like
  // C:\new has to go in as C:\\new to come out unchanged.
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '\\') {
      out += c;
    }
  }
  return out;
}

// The helper programs are built beside this test program, where tool() looks without a variable.
class ToolRun : public testing::Test {
 protected:
  ScopedEnv m_no_variable{"TOOL_BIN_EXE_tool_double", std::nullopt};
  // With a runner configured, the command would start that program and carry the tool as an
  // argument, which would change the command line the tests look at.
  ScopedEnv m_no_runner{toolrun::runner_variable(), std::nullopt};
  // Declared before m_published, which takes its path; destruction runs the other way round, so
  // the directory outlives its publication.
  ScratchDir m_base = test_support::make_scratch();
  test_support::ScopedScratchBase m_published{m_base.path()};
};

// Arguments and input reach the tool as given; its status and both streams come back whole;
// the redactions a golden check would apply know the scratch and the tool.
TEST_F(ToolRun, RunsTheToolAndReturnsWhatItGave) {
  const Scratch scratch;
  const fs::path record = scratch.path() / "record";
  Tool double_tool = tool("tool_double");
  const std::string tool_text = escaped(platform::os_string_of(double_tool.tool_path()));
  const Result ran =
      double_tool.home(scratch)
          .args({"new-alarm", "", "a \"b\" c"})
          .arg(fs::path("x") / "y")
          .env("TOOL_DOUBLE_RECORD", record)
          .env("TOOL_DOUBLE_STDOUT", escaped(platform::os_string_of(scratch.path())) +
                                         " ran in 0.25s\\n" + tool_text + "\\n")
          .env("TOOL_DOUBLE_STDERR", "warn\\x00ing")
          .env("TOOL_DOUBLE_STATUS", "4")
          .input(std::string("body\0end", 8))
          .run();
  ran.expect_status(4).expect_stderr(std::string("warn\0ing", 8));
  EXPECT_EQ(::test_support::read_file(record), std::string("new-alarm\0\0a \"b\" c\0", 19) +
                                                   platform::os_string_of(fs::path("x") / "y") +
                                                   std::string("\0--stdin--\nbody\0end", 19));
  EXPECT_EQ(ran.redactions().apply(ran.out()), "[SCRATCH] ran in [DURATION]\n[TOOL]\n");
  EXPECT_EQ(ran.command(), double_tool.command_line());
  EXPECT_NE(ran.command().find(" new-alarm '' 'a \"b\" c' "), std::string::npos) << ran.command();
  // Each default rule can be turned off for one tool; all of them at once.
  const Result kept_scratch = double_tool.without_redaction(DefaultRedaction::ScratchPath).run();
  EXPECT_EQ(kept_scratch.redactions().apply(kept_scratch.out()),
            platform::os_string_of(scratch.path()) + " ran in [DURATION]\n[TOOL]\n");
  const Result kept_all = double_tool.without_default_redactions().run();
  EXPECT_EQ(kept_all.redactions().apply(kept_all.out()), kept_all.out());
}

// A tool that ends its lines with CR LF, as a Windows build's text streams do, passes against an
// LF golden file and a CR LF one alike; the exact compares see the CR.
TEST_F(ToolRun, LineEndsOfAToolWritingCrLf) {
  const ScratchDir dir = test_support::make_scratch();
  const fs::path lf = dir.path() / "lf.out";
  const fs::path crlf = dir.path() / "crlf.out";
  ASSERT_FALSE(platform::write_file(lf, "Hello, Ada!\nbye\n"));
  ASSERT_FALSE(platform::write_file(crlf, "Hello, Ada!\r\nbye\r\n"));
  const Result ran =
      tool("tool_double").env("TOOL_DOUBLE_STDOUT", "Hello, Ada!\\r\\nbye\\r\\n").run();
  EXPECT_EQ(
      abort_message([&] {
        ran.expect_stdout("Hello, Ada!\nbye\n")
            .expect_stdout_golden(lf)
            .expect_stdout_golden(crlf)
            .expect_stdout_lines({"Hello, Ada!", "bye"});
        ran.exact_line_ends().expect_stdout_golden(crlf).expect_stdout("Hello, Ada!\r\nbye\r\n");
      }),
      "(passed)");
  EXPECT_EQ(abort_message([&] { ran.exact_line_ends().expect_stdout_lines({"Hello, Ada!"}); }),
            "stdout is not the expected lines, line 1: expected \"Hello, Ada!\", got \"Hello, "
            "Ada!\\r\"\ncommand: " +
                ran.command() +
                "\nstatus: 0\nstdout:\n| Hello, Ada!\\r\n| bye\\r\nstderr:\n(empty)");
  EXPECT_NE(abort_message([&] { ran.exact_line_ends().expect_stdout_golden(lf); }), "(passed)");
}

// A variable the test program has reaches the tool unless the command takes it out; the last
// change of a name wins.
TEST_F(ToolRun, EnvironmentChangesApplyInOrder) {
  const ScopedEnv inherited("TOOL_DOUBLE_STDOUT", "inherited");
  struct Row {
    const char* name;
    std::function<void(Tool&)> change;
    std::string out;
  };
  // Each row that sets a value uses one different from the inherited text, so a change that was
  // lost cannot pass as one that worked.
  const std::vector<Row> rows = {
      {"inherited", [](Tool&) {}, "inherited"},
      {"overridden", [](Tool& t) { t.env("TOOL_DOUBLE_STDOUT", "set"); }, "set"},
      {"removed", [](Tool& t) { t.unset("TOOL_DOUBLE_STDOUT"); }, ""},
      {"set then removed",
       [](Tool& t) { t.env("TOOL_DOUBLE_STDOUT", "set").unset("TOOL_DOUBLE_STDOUT"); }, ""},
      {"removed then set",
       [](Tool& t) { t.unset("TOOL_DOUBLE_STDOUT").env("TOOL_DOUBLE_STDOUT", "again"); }, "again"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built anew for each row, because changes stay in a Tool and would carry over into the next.
    Tool double_tool = tool("tool_double");
    row.change(double_tool);
    double_tool.run().expect_success().expect_stdout(row.out);
  }
}

TEST_F(ToolRun, FailsTheTestWhenTheToolIsMissingOrCannotStart) {
  const ScopedEnv unset("TOOL_BIN_EXE_no_such_tool", std::nullopt);
  // The kit's help names where it looked and the ways to name a tool; the tools that CTest
  // names for this program (if any) follow in a note.
  const std::string kit_help =
      "`TOOL_BIN_EXE_no_such_tool` is unset\nhelp: no no_such_tool beside the test program (" +
      platform::quoted_path(platform::current_exe()->parent_path()) +
      "); set TOOL_BIN_EXE_no_such_tool to the tool's path (CTest: runner_discover_tests(... "
      "TOOLS no_such_tool=<path>)), or check an installed tool as "
      "toolcheck::Tool(\"no_such_tool\"), found on PATH";
  const std::string unset_message = abort_message([] { tool("no_such_tool"); });
  EXPECT_EQ(unset_message.substr(0, kit_help.size()), kit_help);
  EXPECT_TRUE(unset_message.size() == kit_help.size() ||
              unset_message.substr(kit_help.size()).rfind("\nnote: the tools named are ", 0) == 0)
      << unset_message;
  // A program that keeps the lookup's own lines gets them.
  EXPECT_EQ(abort_message([] { tool_with_lookup_message("no_such_tool"); }).substr(0, 38),
            "`TOOL_BIN_EXE_no_such_tool` is unset\nh");
  EXPECT_EQ(
      abort_message([] { tool_with_lookup_message("no_such_tool"); }).find("help: no no_such_tool"),
      std::string::npos);

  const ScopedEnv not_a_file("TOOL_BIN_EXE_no_such_tool",
                             platform::os_string_of(m_base.path() / "missing"));
  EXPECT_EQ(abort_message([] { tool("no_such_tool"); }),
            "an operation that had to succeed returned an error: ToolLookupError { cause: "
            "Some(NotFoundError { path: " +
                platform::quoted_path(m_base.path() / "missing") + " }) }");

  const std::string spawn = abort_message([&] { Tool(m_base.path() / "gone" / "greet").run(); });
  EXPECT_EQ(spawn.rfind("spawn greet: ", 0), 0u) << spawn;
}

// The tool starts where cwd() says: a relative directory from the scratch home; a relative file
// the tool writes lands there.
TEST_F(ToolRun, StartsInTheDirectoryGiven) {
  const Scratch scratch;
  scratch.make_dir("sub");
  const ScratchDir other = test_support::make_scratch();
  struct Row {
    const char* name;
    std::function<void(Tool&)> place;
    fs::path written;
  };
  const std::vector<Row> rows = {
      {"the scratch", [&](Tool& t) { t.cwd(scratch); }, scratch.path() / "record"},
      {"relative to the home", [&](Tool& t) { t.cwd("sub").home(scratch); },
       scratch.path() / "sub" / "record"},
      {"absolute", [&](Tool& t) { t.home(scratch).cwd(other.path()); }, other.path() / "record"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Tool double_tool = tool("tool_double");
    row.place(double_tool);
    double_tool.env("TOOL_DOUBLE_RECORD", "record").arg("placed").run().expect_success();
    EXPECT_EQ(::test_support::read_file(row.written), std::string("placed\0--stdin--\n", 17));
  }
  EXPECT_EQ(abort_message([&] { tool("tool_double").home(scratch).cwd("gone").run(); }),
            "spawn tool_double: no directory " + platform::quoted_path(scratch.path() / "gone") +
                " to start in");
}

// A clean environment has none of the test program's variables; what the test sets, before or
// after, is there, and the temporary directory is made in the scratch.
TEST_F(ToolRun, CleanEnvironmentKeepsOnlyWhatTheTestSets) {
  const ScopedEnv inherited("TOOL_DOUBLE_STDOUT", "leaked");
  const Scratch scratch;
  struct Row {
    const char* name;
    std::function<void(Tool&)> change;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"inherited", [&](Tool& t) { t.clean_env(scratch); }, ""},
      {"set after", [&](Tool& t) { t.clean_env(scratch).env("TOOL_DOUBLE_STDOUT", "after"); },
       "after"},
      {"set before", [&](Tool& t) { t.env("TOOL_DOUBLE_STDOUT", "before").clean_env(scratch); },
       "before"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Tool double_tool = tool("tool_double");
    row.change(double_tool);
    double_tool.run().expect_success().expect_stdout(row.out);
  }
  EXPECT_TRUE(fs::is_directory(scratch.path() / "tmp"));
}

// Every way a tool run ends, told apart in the Result and named, in one phrase before the
// streams, by every failed expectation; expect_status passes only for a real exit with its
// status, even where a shell would show the same number.
TEST_F(ToolRun, NamesHowTheToolEnded) {
  using std::chrono::milliseconds;
  std::vector<EndRow> rows = {
      {"exit 1",
       [] { return helper("exit_with").arg("1").run(); },
       {ToolEnd::Kind::Exited, 1, "", {}},
       "got exit status 1",
       "status: 1"},
      {"exit 139, not a signal",
       [] { return helper("exit_with").arg("139").run(); },
       {ToolEnd::Kind::Exited, 139, "", {}},
       "got exit status 139",
       "status: 139"},
      {"its own time limit",
       [] { return helper("hang").time_limit(milliseconds(300)).run(); },
       {ToolEnd::Kind::TimeLimit, 0, "", milliseconds(300)},
       "but the tool was ended at its time limit of 0.3 s",
       "end: ended at its time limit of 0.3 s"},
      {"TOOLCHECK_TIME_LIMIT",
       [] {
         const test_support::ScopedToolCheckSettings settings({false, false, milliseconds(250)});
         return helper("hang").run();
       },
       {ToolEnd::Kind::TimeLimit, 0, "", milliseconds(250)},
       "but the tool was ended at its time limit of 0.25 s",
       "end: ended at its time limit of 0.25 s"},
      {"the runner's end (the TEST_TIMEOUT notice)",
       [] {
         // Ended before the start: a group that is ending ends each tool as it starts.
         platform::ToolGroup group;
         group.end_tools();
         const platform::ToolGroupScope scope(group);
         return helper("hang").run();
       },
       {ToolEnd::Kind::Runner, 0, "", {}},
       "but the tool was ended by the runner (the TEST_TIMEOUT notice or a stop)",
       "end: ended by the runner (the TEST_TIMEOUT notice or a stop)"},
  };
  for (EndRow& row : platform_end_rows()) {
    rows.push_back(std::move(row));
  }
  for (const EndRow& row : rows) {
    SCOPED_TRACE(row.name);
    const Result ran = row.run();
    EXPECT_EQ(ran.end(), row.end);
    // The streams are empty but where the system writes its own account of a crash (Wine).
    std::string streams = "stdout:\n" + text_block(ran.out()) + "stderr:\n" + text_block(ran.err());
    streams.pop_back();
    const std::string tail = "\ncommand: " + ran.command() + "\n" + row.end_line + "\n" + streams;
    EXPECT_EQ(abort_message([&] { ran.expect_success(); }), "expected success, " + row.got + tail);
    EXPECT_EQ(ran.err(), "");
    std::string out = "stdout:\n" + text_block(ran.out());
    out.pop_back();
    EXPECT_EQ(abort_message([&] { ran.expect_stderr("x"); }),
              "stderr is not the expected text (- expected, + actual):\n-x (no line end)\n"
              "command: " +
                  ran.command() + "\n" + row.end_line + "\n" + out);
    const std::string status = abort_message([&] { ran.expect_status(ran.status()); });
    if (row.end.kind == ToolEnd::Kind::Exited) {
      EXPECT_EQ(status, "(passed)");
      EXPECT_EQ(abort_message([&] { ran.expect_failure(); }), "(passed)");
    } else {
      EXPECT_EQ(status,
                "expected exit status " + std::to_string(ran.status()) + ", " + row.got + tail);
    }
  }
}

// The home's variables reach the tool as the scratch lists them.
TEST_F(ToolRun, HomeAppliesTheScratchVariables) {
  Scratch scratch;
  scratch.point_into("VORN_HOME", "vorn");
  Tool double_tool = tool("tool_double");
  double_tool.home(scratch);
  for (const EnvChange& change : scratch.home_environment()) {
    SCOPED_TRACE(change.name);
    // The command's own lists are inspected without running anything: a change with a value must
    // be among the overrides, one without among the removals.
    const auto& overrides = double_tool.command().overrides();
    const auto& removals = double_tool.command().removals();
    if (change.value) {
      EXPECT_NE(std::find(overrides.begin(), overrides.end(),
                          std::pair<std::string, std::string>(change.name, *change.value)),
                overrides.end());
    } else {
      EXPECT_NE(std::find(removals.begin(), removals.end(), change.name), removals.end());
    }
  }
}

}  // namespace
}  // namespace toolcheck
