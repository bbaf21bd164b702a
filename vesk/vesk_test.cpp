/*
 * Runs the vesk executable as a child process and checks its exit status, its output and the alarm
 * file it leaves behind. Each test gets a fresh temporary directory that stands in for the home
 * directory and for VORN_HOME, so a run reads and writes there. The table-driven cases build a
 * command, run it and then take the stored alarm, which also clears it for the next row.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/current_exe.hpp"
#include "platform/program_search.hpp"
#include "testing/read_file.hpp"
#include "toolrun/tool_command.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

// True where executables carry a suffix such as .exe; it decides which outcome the USERPROFILE row
// expects.
const bool windows = !platform::executable_suffix().empty();

// A sandbox as the intake checks lay it out, and a command for vesk with its three variables.
class VeskTest : public ::testing::Test {
 protected:
  // The random number in the directory name keeps test processes that run at the same time apart.
  // Each temporary stream closes at the end of its statement, so the files are complete before
  // vesk starts.
  void SetUp() override {
    std::random_device random;
    m_root = fs::temp_directory_path() / ("vesk_test_" + std::to_string(random()));
    fs::create_directories(m_root / "vorn");
    fs::create_directories(m_root / ".claude");
    std::ofstream(m_root / ".claude" / "settings.json", std::ios::binary) << R"({"env":{}})";
    // Binary mode keeps the newline a single byte on Windows too, as the stored body is compared
    // exactly.
    std::ofstream(m_root / "msg.txt", std::ios::binary) << "reminder from file\n";
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed cleanup here instead of throwing out of the
    // teardown.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  // The default words are a complete command line except for the body, so tests append options and
  // body words to it.
  toolrun::ToolCommand command(std::vector<std::string> words = {"new-alarm", "test-id",
                                                                 "+1h"}) const {
    // vesk is looked up beside the running test executable, so both must be built into the same
    // directory.
    toolrun::ToolCommand vesk(platform::current_exe()->parent_path() /
                              ("vesk" + std::string(platform::executable_suffix())));
    vesk.env("HOME", m_root).env("USERPROFILE", m_root).env("VORN_HOME", m_root / "vorn");
    for (std::string& word : words) {
      vesk.arg(std::move(word));
    }
    return vesk;
  }

  // A failed launch is recorded as a test failure, and an empty output is returned so that the
  // caller's own checks still run. ADD_FAILURE is used because a fatal assertion can't appear in a
  // function that returns a value.
  static toolrun::ToolOutput run(const toolrun::ToolCommand& vesk) {
    auto result = vesk.run();
    if (const auto* error = std::get_if<std::error_code>(&result)) {
      ADD_FAILURE() << "vesk did not run: " << error->message() << " (" << error->value() << ")";
    }
    return std::holds_alternative<toolrun::ToolOutput>(result)
               ? std::get<toolrun::ToolOutput>(result)
               : toolrun::ToolOutput{};
  }

  // The stored alarm, removed so that the next case starts without one.
  std::optional<std::string> take_stored() const {
    // The file name follows from the id, so this finds only alarms scheduled as test-id.
    const fs::path stored = m_root / "vorn" / "alarms" / "test-id.alarm";
    if (!fs::exists(stored)) {
      return std::nullopt;
    }
    std::string text = read_file(stored);
    fs::remove(stored);
    return text;
  }

  fs::path m_root;
};

TEST_F(VeskTest, TakesTheBodyFromWordsElseMessageFileElseStandardInput) {
  struct Row {
    const char* name;
    std::vector<std::string> extra_args;
    std::optional<std::string> input;
    std::string stored_body;
  };
  const std::string msg = (m_root / "msg.txt").string();
  // Words are joined by one blank and otherwise kept as they are: "--message-file" and " two
  // blanks " give two blanks between them, one from the join and one from the second word.
  const Row rows[] = {
      {"standard input", {}, "stdin reminder body", "stdin reminder body"},
      {"message file", {"--message-file", msg}, std::nullopt, "reminder from file\n"},
      {"message file over standard input",
       {"--message-file", msg},
       "ignored",
       "reminder from file\n"},
      {"words without --", {"call", "home"}, std::nullopt, "call home"},
      {"words after --",
       {"--", "--message-file", " two  blanks "},
       std::nullopt,
       "--message-file  two  blanks "},
      {"words over message file and input",
       {"--message-file", msg, "--", "words"},
       "ignored",
       "words"},
      {"drive path that is no Git installation",
       {"--", "C:/Users/me/notes"},
       std::nullopt,
       "C:/Users/me/notes"},
      {"Git path later in the body",
       {"see", "C:/Program Files/Git/x"},
       std::nullopt,
       "see C:/Program Files/Git/x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    toolrun::ToolCommand vesk = command();
    for (const std::string& argument : row.extra_args) {
      vesk.arg(argument);
    }
    if (row.input) {
      vesk.input(*row.input);
    }
    const toolrun::ToolOutput output = run(vesk);
    EXPECT_EQ(output.status, 0u) << output.stderr_bytes;
    EXPECT_NE(output.stderr_bytes.find("NEW-ALARM-SCHEDULED"), std::string::npos)
        << output.stderr_bytes;
    // The body follows a blank line and gets no newline of its own; the one in the message file
    // rows comes from msg.txt.
    EXPECT_EQ(take_stored(), "id=test-id\nwhen=+1h\n\n" + row.stored_body);
  }
}

// The MSYS shell of Git for Windows rewrites an argument such as /gsd-plan-phase into a path below
// its installation directory. The rows vary drive letter, case, slashes and directory, with and
// without "--".
TEST_F(VeskTest, RejectsBodiesThatBeginInAGitForWindowsInstallation) {
  const std::vector<std::vector<std::string>> bodies = {
      {"--", "C:/Program Files/Git/gsd-plan-phase 19"},
      {"C:/Program Files/Git/gsd-plan-phase", "19"},
      {"--", "d:/program files/git/usr/bin"},
      {"--", R"(C:\Program Files\Git\x)"},
      {"--", "C:/Program Files (x86)/Git/x"},
      {"--", "C:/msys64/home"},
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body.back());
    toolrun::ToolCommand vesk = command();
    for (const std::string& word : body) {
      vesk.arg(word);
    }
    const toolrun::ToolOutput output = run(vesk);
    EXPECT_EQ(output.status, 2u);
    EXPECT_NE(output.stderr_bytes.find("MSYS-mangled"), std::string::npos) << output.stderr_bytes;
    EXPECT_NE(output.stderr_bytes.find("NEW-ALARM-INVALID"), std::string::npos);
    EXPECT_EQ(output.stderr_bytes.find("NEW-ALARM-SCHEDULED"), std::string::npos);
    EXPECT_EQ(take_stored(), std::nullopt);
  }
}

TEST_F(VeskTest, BadUsageIsOneLineOnStandardErrorAndStatusTwo) {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"list"},
      {"new-alarm", "test-id"},
      {"new-alarm", "test-id", "+1h", "--message-file"},
      {"new-alarm", "test-id", "+1h", "--loud", "body"},
      {"new-alarm", "../escape", "+1h", "body"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(testing::PrintToString(line));
    // Passing an empty line replaces the default words, so vesk then runs without arguments.
    // Standard input always holds a body, so a missing one can't be the reason for the rejection.
    const toolrun::ToolOutput output = run(command(line).input("body"));
    EXPECT_EQ(output.status, 2u);
    // Must come before the next check: for empty output, find gives npos and size() - 1 wraps
    // around to the same value, so the comparison would pass.
    ASSERT_FALSE(output.stderr_bytes.empty());
    EXPECT_EQ(output.stderr_bytes.find('\n'), output.stderr_bytes.size() - 1)
        << output.stderr_bytes;
    EXPECT_EQ(output.stdout_bytes, "");
    EXPECT_EQ(take_stored(), std::nullopt);
  }
}

TEST_F(VeskTest, ChecksItsSandboxBeforeTakingTheBody) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    bool settings_present;
    bool accepted;
  };
  const std::string root = m_root.string();
  const std::string file = (m_root / "msg.txt").string();
  const Row rows[] = {
      {"complete", {}, true, true},
      {"no settings file", {}, false, false},
      {"HOME and USERPROFILE empty", {{"HOME", ""}, {"USERPROFILE", ""}}, true, false},
      // USERPROFILE stands in for HOME on Windows only.
      {"only USERPROFILE", {{"HOME", ""}}, true, windows},
      {"VORN_HOME empty", {{"VORN_HOME", ""}}, true, false},
      {"VORN_HOME is a file", {{"VORN_HOME", file}}, true, false},
      {"VORN_HOME missing", {{"VORN_HOME", root + "/nowhere"}}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.settings_present) {
      fs::rename(m_root / ".claude" / "settings.json", m_root / ".claude" / "moved.json");
    }
    toolrun::ToolCommand vesk = command();
    for (const auto& [name, value] : row.env) {
      // Set after command() has set the sandbox values, so the row's value has to replace the
      // earlier one for the same name.
      vesk.env(name, value);
    }
    const toolrun::ToolOutput output = run(vesk.input("body"));
    // Restored before the expectations, so the next row finds the settings file again.
    if (!row.settings_present) {
      fs::rename(m_root / ".claude" / "moved.json", m_root / ".claude" / "settings.json");
    }
    // Only success or failure is compared, so a rejected row may end with any nonzero status.
    EXPECT_EQ(output.status == 0, row.accepted) << output.stderr_bytes;
    EXPECT_EQ(take_stored().has_value(), row.accepted);
  }
}

}  // namespace
