#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "platform/current_exe.hpp"
#include "platform/os_string.hpp"
#include "testing/scoped_env.hpp"
#include "toolcheck/kit_test_support.hpp"
#include "toolcheck/tool.hpp"
#include "toolcheck/tool_end_rows_test_support.hpp"

namespace toolcheck {

std::vector<EndRow> platform_end_rows() {
  return {
      {"access violation",
       [] { return helper("exit_with").arg("segv").run(); },
       {ToolEnd::Kind::Exception, 0xC0000005u, "", {}},
       "but the tool was ended by exception 0xC0000005 (access violation)",
       "end: ended by exception 0xC0000005 (access violation)"},
  };
}

namespace {

using ::test_support::ScopedEnv;

// The system's own cmd shows what the tool sees: the profile variables point into the scratch,
// and a variable taken out is gone whatever the case of the name it was taken out by.
TEST(ToolWin32, ToolSeesTheScratchProfileAndNotTheRemovedVariables) {
  const ScratchDir base = test_support::make_scratch();
  const test_support::ScopedScratchBase published(base.path());
  const ScopedEnv secret("TOOLCHECK_TEST_SECRET", "do not pass");
  Scratch scratch;
  scratch.point_into("VORN_HOME", "vorn");
  const Result ran =
      Tool("cmd").args({"/c", "set"}).home(scratch).unset("toolcheck_test_secret").run();
  const std::string home = platform::os_string_of(scratch.path());
  ran.expect_success();
  const std::string root = platform::os_string_of(scratch.path().root_name());
  const std::string rest =
      platform::os_string_of(scratch.path().root_directory() / scratch.path().relative_path());
  for (const std::string& line :
       {"HOME=" + home, "USERPROFILE=" + home, "HOMEDRIVE=" + root, "HOMEPATH=" + rest,
        "APPDATA=" + home + "\\AppData\\Roaming", "LOCALAPPDATA=" + home + "\\AppData\\Local",
        "VORN_HOME=" + home + "\\vorn"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(ran.out().find("\n" + line + "\r\n"), std::string::npos) << ran.out();
  }
  EXPECT_EQ(ran.out().find("TOOLCHECK_TEST_SECRET="), std::string::npos) << ran.out();
}

// A batch file's arguments reach it whole and inert through cmd.exe (%1 keeps the quotes that
// the quoting added), and one that cannot be passed safely is refused, named, before any start.
TEST(ToolWin32, BatchFileArgumentsAreQuotedForCmdOrRefused) {
  const ScratchDir dir = test_support::make_scratch();
  const std::filesystem::path script = dir.path() / "show args.bat";
  std::ofstream(script, std::ios::binary) << "@echo off\r\necho [%1] [%2]\r\n";
  const Result ran = Tool(script).args({"a&echo INJECTED", "plain"}).run();
  ran.expect_success().expect_stdout("[\"a&echo INJECTED\"] [plain]\r\n");
  const std::pair<std::string, std::string> refused[] = {
      {"%USERPROFILE%",
       "spawn show args: argument %USERPROFILE%: error 2 (Other): an argument "
       "cannot be passed safely to a batch file"},
      {"q\"uote",
       "spawn show args: argument 'q\"uote': error 2 (Other): an argument cannot be "
       "passed safely to a batch file"},
  };
  for (const auto& [argument, expected] : refused) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(test_support::abort_message([&] {
                static_cast<void>(Tool(script).args({"ok", argument}).run());
              }),
              expected);
  }
}

// A process that a tool left behind holding a file in its home, with no pipe to show it, has
// ended when the run returns, whatever the tool's status: the file can go at once.
TEST(ToolWin32, WhatAToolLeftInItsJobEndsWhenTheRunReturns) {
  for (const std::uint32_t status : {0u, 3u}) {
    SCOPED_TRACE(status);
    Scratch scratch;
    const Result ran = helper("hang_tree")
                           .home(scratch)
                           .env("HANG_HOLD_FILE", "child.txt")
                           .env("HANG_TREE_LEAVE", std::to_string(status))
                           .run();
    EXPECT_EQ(ran.status(), status);
    ASSERT_TRUE(std::filesystem::exists(scratch.path() / "child.txt"));
    std::error_code error;
    EXPECT_TRUE(std::filesystem::remove(scratch.path() / "child.txt", error)) << error.message();
  }
}

// A tool may not take a process out of its job: the start with CREATE_BREAKAWAY_FROM_JOB is
// refused (access denied), so nothing it starts outlives the job's end.
TEST(ToolWin32, BreakawayFromTheToolsJobIsRefused) {
  const ScratchDir pids = test_support::make_scratch();
  const Result ran = Tool(platform::current_exe()->parent_path() / "hang_tree.exe")
                         .env("HANG_PID_DIR", pids.path())
                         .env("HANG_TREE_BREAKAWAY", "1")
                         .time_limit(std::chrono::milliseconds(20000))
                         .run();
  ran.expect_status(3).expect_stderr("breakaway refused: 5\r\n");
}

// hang_tree's child inherits the tool's output pipes and never ends: the run can only come back
// when the time limit ends the child with the tool, through the tool's own job, whether the
// tool hangs too or has exited at once.
TEST(ToolWin32, TimeLimitEndsTheToolAndWhatItStarted) {
  for (const bool tool_exits : {false, true}) {
    SCOPED_TRACE(tool_exits ? "the tool exits at once" : "the tool hangs");
    const ScratchDir pids = test_support::make_scratch();
    Tool hang_tree = helper("hang_tree");
    hang_tree.env("HANG_PID_DIR", pids.path()).time_limit(std::chrono::milliseconds(1000));
    if (tool_exits) {
      hang_tree.env("HANG_TREE_EXIT", "1");
    }
    const Result ran = hang_tree.run();
    EXPECT_EQ(ran.end().kind, ToolEnd::Kind::TimeLimit);
    EXPECT_EQ(ran.status(), 1u);
  }
}

}  // namespace
}  // namespace toolcheck
