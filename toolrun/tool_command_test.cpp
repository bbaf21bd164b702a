#include "toolrun/tool_command.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/current_exe.hpp"
#include "platform/env.hpp"
#include "platform/program_search.hpp"
#include "platform/tool_group.hpp"
#include "testing/read_file.hpp"
#include "testing/scoped_env.hpp"

namespace toolrun {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The helper programs are built into the same directory as this test.
fs::path helper(std::string_view name) {
  return platform::current_exe()->parent_path() /
         (std::string(name) + std::string(platform::executable_suffix()));
}

ToolOutput run_ok(const ToolCommand& command) {
  auto result = command.run();
  if (auto* error = std::get_if<std::error_code>(&result)) {
    ADD_FAILURE() << "run failed: " << error->message();
    return {};
  }
  return std::get<ToolOutput>(result);
}

fs::path unique_temp_file() {
  std::random_device random;
  return fs::temp_directory_path() / ("toolrun_record_" + std::to_string(random()));
}

std::string read_and_remove(const fs::path& file) {
  std::string text = test_support::read_file(file);
  std::error_code ignored;
  fs::remove(file, ignored);
  return text;
}

TEST(ToolCommandRun, ArgumentsAndInputArriveUnchanged) {
  const fs::path record = unique_temp_file();
  ToolCommand command(helper("tool_double"));
  command.env("TOOL_DOUBLE_RECORD", record)
      .args({"new-alarm", "", "C:/Program Files/Git/gsd-plan-phase 19", R"(a\"b\)", "tab\there",
             "\xc3\xa9 \xe2\x82\xac"})
      .input(std::string("line one\nno end\0!", 17));
  const ToolOutput output = run_ok(command);
  EXPECT_EQ(output.status, 0u);
  EXPECT_EQ(read_and_remove(record),
            "new-alarm\0\0C:/Program Files/Git/gsd-plan-phase 19\0a\\\"b\\\0tab\there\0"
            "\xc3\xa9 \xe2\x82\xac\0"
            "--stdin--\nline one\nno end\0!"s);
}

// args_echo is a plain C-runtime program, so this checks the quoting against the runtime's own
// split of the command line rather than against our reading of it.
TEST(ToolCommandRun, ArgumentsSurviveTheRuntimesSplit) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Row rows[] = {
      {"blanks", {"a b", " lead", "trail ", "  "}},
      {"empty", {"", "x", ""}},
      {"quotes", {"\"", "\"\"", "a\"b", "\"quoted\"", "say \"hi\" now"}},
      {"backslashes before a quote", {R"(a\"b)", R"(a\\"b)", R"(\\\")", R"(a\\\\"b c)"}},
      {"trailing backslashes", {R"(dir\)", R"(dir\\)", R"(C:\with blank\)", R"(two\\ \\)"}},
      {"backslashes elsewhere", {R"(C:\a\b)", R"(\\server\share)", R"(a\ b)"}},
      {"tabs and line ends", {"tab\there", "\t", "line\nend"}},
      {"non-ASCII", {"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac 5", "\xf0\x9f\x94\x94"}},
      {"runtime specials", {"*.txt", "%PATH%", "a^b", "&|<>", "-", "--"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ToolCommand command(helper("args_echo"));
    std::string expected;
    for (const std::string& argument : row.arguments) {
      command.arg(argument);
      expected.append(argument).push_back('\0');
    }
    const ToolOutput output = run_ok(command);
    EXPECT_EQ(output.status, 0u);
    EXPECT_EQ(output.stdout_bytes, expected);
  }
}

TEST(ToolCommandRun, NoInputReadsEndOfInputAtOnce) {
  const ToolOutput output = run_ok(ToolCommand(helper("echo_both")));
  EXPECT_EQ(output.status, 0u);
  EXPECT_EQ(output.stdout_bytes, "");
  EXPECT_EQ(output.stderr_bytes, "");
}

TEST(ToolCommandRun, ReturnsExitCodeAndBothStreamsByteExact) {
  ToolCommand command(helper("tool_double"));
  command.env("TOOL_DOUBLE_STDOUT", std::string(R"(out\r\n\xff)"))
      .env("TOOL_DOUBLE_STDERR", std::string(R"(NEW-ALARM\xc0X)"))
      .env("TOOL_DOUBLE_STATUS", std::string("2"));
  // Setting a name again replaces its value.
  command.env("TOOL_DOUBLE_STATUS", std::string("42"));
  const ToolOutput output = run_ok(command);
  EXPECT_EQ(output.status, 42u);
  EXPECT_FALSE(output.success());
  EXPECT_EQ(output.stdout_bytes, "out\r\n\xff");
  EXPECT_EQ(output.stderr_bytes, "NEW-ALARM\xc0X");
}

TEST(ToolCommandRun, OverridesReachTheChildOnly) {
  ToolCommand command(helper("tool_double"));
  command.env("TOOL_DOUBLE_STDOUT", std::string("from override"));
  EXPECT_EQ(run_ok(command).stdout_bytes, "from override");
  EXPECT_EQ(platform::get_env("TOOL_DOUBLE_STDOUT"), std::nullopt);
}

// A value that is not valid Unicode (bytes on POSIX, a lone surrogate on Windows, which the
// double reads back as generalised UTF-8) reaches the tool unchanged, set as an override or
// inherited from this process.
TEST(ToolCommandRun, ValueThatIsNotUnicodeReachesTheToolUnchanged) {
  const std::string value = "a\xED\xA0\x80z";
  {
    ToolCommand command(helper("tool_double"));
    command.env("TOOL_DOUBLE_STDOUT", value);
    EXPECT_EQ(run_ok(command).stdout_bytes, value);
  }
  {
    const test_support::ScopedEnv inherited("TOOL_DOUBLE_STDERR", value);
    EXPECT_EQ(run_ok(ToolCommand(helper("tool_double"))).stderr_bytes, value);
  }
}

// On a Windows pipe the empty write arrives as a zero-byte read; the output goes on after it.
TEST(ToolCommandRun, EmptyWriteDoesNotEndTheOutput) {
  const ToolOutput output = run_ok(ToolCommand(helper("empty_write")));
  EXPECT_EQ(output.status, 0u);
  EXPECT_EQ(output.stdout_bytes, "beforeafter");
}

TEST(ToolCommandRun, ToolThatNeverReadsItsInputDoesNotFailTheRun) {
  ToolCommand command(helper("exit_with"));
  // Far more than a pipe buffer holds, so the feeder meets the closed pipe.
  command.arg(std::string("7")).input(std::string(8 << 20, 'x'));
  EXPECT_EQ(run_ok(command).status, 7u);
}

TEST(ToolCommandRun, LargeOutputOnBothStreamsDoesNotDeadlock) {
  ToolCommand command(helper("flood"));
  command.arg(std::string("32"));
  const ToolOutput output = run_ok(command);
  EXPECT_EQ(output.status, 0u);
  EXPECT_EQ(output.stdout_bytes.size(), std::size_t{32} << 20);
  EXPECT_EQ(output.stderr_bytes.size(), std::size_t{32} << 20);
  EXPECT_EQ(output.stdout_bytes.find_first_not_of('o'), std::string::npos);
}

TEST(ToolCommandRun, InputAndEchoedOutputMayExceedPipeBuffers) {
  ToolCommand command(helper("echo_both"));
  std::string input(4 << 20, '\0');
  for (std::size_t i = 0; i < input.size(); ++i) {
    input[i] = static_cast<char>(i * 7);
  }
  command.input(input);
  const ToolOutput output = run_ok(command);
  EXPECT_EQ(output.stdout_bytes, input);
  EXPECT_EQ(output.stderr_bytes, input);
  // Running again starts a new process with the same input.
  EXPECT_EQ(run_ok(command).stdout_bytes, input);
}

TEST(ToolCommandRun, StartFailureIsAnError) {
  struct Row {
    const char* name;
    fs::path program;
  };
  const Row rows[] = {
      {"missing path", helper("no_such_helper")},
      {"bare name found nowhere", "toolrun-no-such-program-anywhere"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = ToolCommand(row.program).run();
    ASSERT_TRUE(std::holds_alternative<std::error_code>(result));
    EXPECT_EQ(std::get<std::error_code>(result), std::errc::no_such_file_or_directory);
  }
}

TEST(ToolCommandRun, BareNameIsFoundInTheOverriddenPath) {
  ToolCommand command("exit_with");
  command.env("PATH", helper("exit_with").parent_path()).arg(std::string("3"));
  EXPECT_EQ(run_ok(command).status, 3u);
}

TEST(ToolCommandRun, TimeLimitTerminatesWithExitCodeOne) {
  // Without input, and with more input than a pipe holds, which the tool never reads: the limit
  // must not wait for the input to be taken.
  for (const std::size_t input_bytes : {std::size_t{0}, std::size_t{4} << 20}) {
    SCOPED_TRACE(input_bytes);
    ToolCommand command(helper("hang"));
    command.time_limit(std::chrono::milliseconds(100));
    if (input_bytes != 0) {
      command.input(std::string(input_bytes, 'x'));
    }
    EXPECT_EQ(run_ok(command).status, 1u);
  }
}

// A group's end ends the tools its threads run now or start later, and no other group's: each
// run below would otherwise never return.
TEST(ToolGroup, EndsItsOwnToolsAndTheOnesStartedLater) {
  platform::ToolGroup ended;
  platform::ToolGroup spared;
  std::optional<ToolOutput> spared_output;
  std::atomic<bool> spared_returned{false};
  std::jthread spared_thread([&] {
    const platform::ToolGroupScope scope(spared);
    spared_output = run_ok(ToolCommand(helper("hang")));
    spared_returned = true;
  });
  std::optional<ToolOutput> first;
  std::optional<ToolOutput> later;
  std::jthread ended_thread([&] {
    const platform::ToolGroupScope scope(ended);
    first = run_ok(ToolCommand(helper("hang")));
    later = run_ok(ToolCommand(helper("hang")));
  });
  ended.end_tools();
  ended_thread.join();
  ASSERT_TRUE(first && later);
  EXPECT_FALSE(first->success());
  EXPECT_FALSE(later->success());
  EXPECT_TRUE(ended.ended_a_tool());

  EXPECT_FALSE(spared_returned);
  EXPECT_FALSE(spared.ended_a_tool());
  spared.end_tools();
  spared_thread.join();
  ASSERT_TRUE(spared_output);
  EXPECT_FALSE(spared_output->success());
}

}  // namespace
}  // namespace toolrun
