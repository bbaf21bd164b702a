#include "toolrun/tool_lookup.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "platform/current_exe.hpp"
#include "platform/os_string.hpp"
#include "platform/program_search.hpp"
#include "testing/scoped_env.hpp"

namespace toolrun {
namespace {

namespace fs = std::filesystem;

// A private directory tree for one test, removed afterwards.
class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_root = fs::temp_directory_path() / ("toolrun_lookup_" + std::to_string(random()));
    fs::create_directories(m_root);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  fs::path touch(const fs::path& relative) {
    fs::path file = m_root / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    return file;
  }

  static std::string exe(const std::string& name) {
    return name + std::string(platform::executable_suffix());
  }

  fs::path m_root;
};

// The message a test fails with when `context` gives no candidate path at all.
std::string unset_message(const LookupContext& context) {
  const PreparedTool prepared = prepare_tool("vesk", context);
  if (const auto* unset = std::get_if<ToolUnsetError>(&prepared)) {
    return unset->message();
  }
  return "<a candidate was found>";
}

TEST(ToolLookupError, DebugStringEscapesThePath) {
  const ToolLookupError error{NotFoundError{R"(C:\dir "x"\vesk.exe)"}};
  EXPECT_EQ(
      error.debug_string(),
      R"(ToolLookupError { cause: Some(NotFoundError { path: "C:\\dir \"x\"\\vesk.exe" }) })");
  EXPECT_EQ(ToolLookupError{}.debug_string(), "ToolLookupError { cause: None }");
}

TEST_F(LookupTest, VariableWinsAndIsNeverSecondGuessed) {
  const fs::path tool = touch("elsewhere/" + exe("vesk"));
  touch("bin/" + exe("vesk"));
  const auto found = prepare_tool(
      "vesk", {{{"TOOL_BIN_EXE_vesk", tool.string()}}, m_root / "bin" / "test", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<ToolCommand>(found));
  EXPECT_EQ(std::get<ToolCommand>(found).program(), tool);
  EXPECT_TRUE(std::get<ToolCommand>(found).arguments().empty());

  // A directory or nothing at all gives the lookup error with that path as given, no fallback.
  for (const fs::path& bad : {m_root / "elsewhere", m_root / "nothing", fs::path("no-such-vesk")}) {
    SCOPED_TRACE(bad.string());
    const auto missing = prepare_tool(
        "vesk", {{{"TOOL_BIN_EXE_vesk", bad.string()}}, m_root / "bin" / "test", std::nullopt});
    ASSERT_TRUE(std::holds_alternative<ToolLookupError>(missing));
    EXPECT_EQ(std::get<ToolLookupError>(missing).cause->path, bad);
  }
}

// The variable holds any OS string: a lone surrogate in it (generalised UTF-8 as the Windows
// environment is read) names that very path, not one with U+FFFD in its place.
TEST_F(LookupTest, VariableThatIsNotUnicodeNamesThatVeryPath) {
  const std::string value = platform::os_string_of(m_root) + "/x\xED\xA0\x80y/" + exe("vesk");
  const auto found =
      prepare_tool("vesk", {{{"TOOL_BIN_EXE_vesk", value}}, m_root / "bin" / "test", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<ToolLookupError>(found));
  const fs::path& path = std::get<ToolLookupError>(found).cause->path;
  EXPECT_EQ(path, platform::path_from_os_string(value));
  EXPECT_EQ(platform::os_string_of(path), value);
}

TEST_F(LookupTest, LooksBesideTheExecutableOrAboveDeps) {
  const fs::path beside = touch("plain/" + exe("vesk"));
  const fs::path above_deps = touch("target/" + exe("vesk"));
  fs::create_directories(m_root / "target" / "deps");
  struct Row {
    const char* name;
    fs::path current_exe;
    fs::path expected;
  };
  const Row rows[] = {
      {"same directory", m_root / "plain" / "test", beside},
      {"parent of deps", m_root / "target" / "deps" / "test", above_deps},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto found = prepare_tool("vesk", {{}, row.current_exe, std::nullopt});
    ASSERT_TRUE(std::holds_alternative<ToolCommand>(found));
    EXPECT_EQ(std::get<ToolCommand>(found).program(), row.expected);
  }
}

TEST_F(LookupTest, DirectoryBesideTheExecutableIsALookupError) {
  fs::create_directories(m_root / "bin" / exe("vesk"));
  const auto found = prepare_tool("vesk", {{}, m_root / "bin" / "test", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<ToolLookupError>(found));
  EXPECT_EQ(std::get<ToolLookupError>(found).cause->path, m_root / "bin" / exe("vesk"));
}

TEST_F(LookupTest, NoCandidateIsAnErrorWithTwoLines) {
  const fs::path test_exe = m_root / "empty" / "test";
  EXPECT_EQ(unset_message({{{"HOME", "/h"}}, test_exe, std::nullopt}),
            "`TOOL_BIN_EXE_vesk` is unset\n"
            "help: if this is running within a unit test, move it to an integration test to "
            "gain access to `TOOL_BIN_EXE_vesk`");
  EXPECT_EQ(
      unset_message({{{"TOOL_BIN_EXE_other", "/o"}, {"HOME", "/h"}, {"TOOL_BIN_EXE_more", "/m"}},
                     test_exe,
                     std::nullopt}),
      "`TOOL_BIN_EXE_vesk` is unset\n"
      "help: available binary names are \"other\", \"more\"");
  EXPECT_EQ(unset_message({{}, std::nullopt, std::nullopt}).substr(0, 29),
            "`TOOL_BIN_EXE_vesk` is unset\n");
}

// A caller's own help line takes the lookup's place; the tools that are named follow it.
TEST(ToolUnsetError, CallersHelpReplacesTheLookups) {
  EXPECT_EQ((ToolUnsetError{"TOOL_BIN_EXE_vesk", {}, "help: mine"}.message()),
            "`TOOL_BIN_EXE_vesk` is unset\nhelp: mine");
  EXPECT_EQ((ToolUnsetError{"TOOL_BIN_EXE_vesk", {"a", "b"}, "help: mine"}.message()),
            "`TOOL_BIN_EXE_vesk` is unset\nhelp: mine\nnote: the tools named are \"a\", \"b\"");
}

// In `dir`, looks up vesk with TOOL_BIN_EXE_vesk set to `bare_name` and runs it with some input;
// ends the process with status 0 after writing the tool's standard output to standard error.
[[noreturn]] void run_from(const fs::path& dir, const std::string& bare_name) {
  fs::current_path(dir);
  const LookupContext context{
      {{"TOOL_BIN_EXE_vesk", bare_name}}, platform::current_exe(), std::nullopt};
  PreparedTool prepared = prepare_tool("vesk", context);
  auto* command = std::get_if<ToolCommand>(&prepared);
  if (command == nullptr) {
    std::fputs("the lookup failed", stderr);
    std::exit(1);  // NOLINT(concurrency-mt-unsafe): a death test's child, one thread
  }
  const auto output = command->input("the spy ran").run();
  const auto* ran = std::get_if<ToolOutput>(&output);
  std::fputs(ran == nullptr ? "the start failed" : ran->stdout_bytes.c_str(), stderr);
  std::exit(0);  // NOLINT(concurrency-mt-unsafe): as above
}

// TOOL_BIN_EXE_vesk=vesk names the file in the current directory that the lookup checks; the
// start must run that file, not search for the name and find the vesk beside this test. Only
// the death test's own process changes its current directory.
TEST(LookupDeathTest, BareNameRunsTheFileTheLookupChecked) {
  // A directory beside the test rather than a random one: on Windows the death test's process
  // runs this body again from the start and must find the same place.
  const fs::path here = fs::absolute("bare_name_lookup");
  fs::remove_all(here);
  fs::create_directories(here);
  const std::string suffix(platform::executable_suffix());
  const std::string spy = "vesk" + suffix;
  fs::copy_file(platform::current_exe()->parent_path() / ("echo_both" + suffix), here / spy);
  EXPECT_EXIT(run_from(here, spy), testing::ExitedWithCode(0), "^the spy ran$");
  fs::remove_all(here);
}

TEST_F(LookupTest, RunnerPrefixWrapsTheToolPath) {
  const fs::path tool = touch(exe("vesk"));
  const auto found = prepare_tool(
      "vesk", {{{"TOOL_BIN_EXE_vesk", tool.string()}}, std::nullopt, "wine64  --flag"});
  ASSERT_TRUE(std::holds_alternative<ToolCommand>(found));
  ToolCommand command = std::get<ToolCommand>(found);
  command.arg(std::string("later"));
  EXPECT_EQ(command.program(), fs::path("wine64"));
  EXPECT_EQ(command.arguments(), (std::vector<std::string>{"", "--flag", tool.string(), "later"}));
}

TEST(RunnerVariable, ProcessContextReadsOnlyThisTargetsName) {
  // The other target's name must not steer this build: a native run under a shell set up for
  // the cross build would otherwise start every tool through the emulator.
  const bool windows = !platform::executable_suffix().empty();
  const std::string other = windows ? "TOOL_TARGET_X86_64_UNKNOWN_LINUX_GNU_RUNNER"
                                    : "TOOL_TARGET_X86_64_PC_WINDOWS_MSVC_RUNNER";
  EXPECT_EQ(runner_variable(), windows ? "TOOL_TARGET_X86_64_PC_WINDOWS_MSVC_RUNNER"
                                       : "TOOL_TARGET_X86_64_UNKNOWN_LINUX_GNU_RUNNER");
  {
    const test_support::ScopedEnv mine(runner_variable(), "emu  --flag");
    const test_support::ScopedEnv theirs(other, "wrong");
    EXPECT_EQ(process_lookup_context().runner, "emu  --flag");
  }
  const test_support::ScopedEnv unset(runner_variable(), std::nullopt);
  const test_support::ScopedEnv theirs(other, "wrong");
  EXPECT_EQ(process_lookup_context().runner, std::nullopt);
}

TEST(RunnerWords, SplitAtEverySingleBlank) {
  struct Row {
    const char* name;
    std::string_view value;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"one word", "wine", {"wine"}},
      {"two blanks", "a  b", {"a", "", "b"}},
      {"no trimming", " a ", {"", "a", ""}},
      {"empty", "", {""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(split_runner_words(row.value), row.expected);
  }
}

}  // namespace
}  // namespace toolrun
