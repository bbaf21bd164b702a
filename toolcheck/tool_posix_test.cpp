#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/current_exe.hpp"
#include "platform/os_string.hpp"
#include "platform/tool_group.hpp"
#include "testing/scoped_env.hpp"
#include "toolcheck/kit_test_support.hpp"
#include "toolcheck/tool.hpp"
#include "toolcheck/tool_end_rows_test_support.hpp"

namespace toolcheck {

std::vector<EndRow> platform_end_rows() {
  return {
      {"SIGSEGV",
       [] { return helper("exit_with").arg("segv").run(); },
       {ToolEnd::Kind::Signal, 11, "SIGSEGV", {}},
       "but the tool was killed by signal SIGSEGV (11)",
       "end: killed by signal SIGSEGV (11)"},
      // The kill comes from a process of its own (the shell's kill), as from a user or the
      // system, not from the runner.
      {"SIGKILL from outside",
       [] {
         return Tool("sh").args({"-c", "kill -KILL $$"}).run();
       },
       {ToolEnd::Kind::Signal, 9, "SIGKILL", {}},
       "but the tool was killed by signal SIGKILL (9)",
       "end: killed by signal SIGKILL (9)"},
  };
}

namespace {

namespace fs = std::filesystem;
using ::test_support::ScopedEnv;

// Whether process `pid` still runs: its /proc entry is gone once it is reaped, and says Z while
// it is dead and not yet reaped (a container's first process may never reap it).
bool running(const std::string& pid) {
  std::ifstream stat(fs::path("/proc") / pid / "stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return false;
  }
  const std::size_t paren = line.rfind(')');
  return paren == std::string::npos || line.substr(paren + 2, 1) != "Z";
}

// Polls (a kill is delivered, not waited for) until none of `pids` runs, or gives up.
bool all_ended(const std::vector<std::string>& pids) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    bool any = false;
    for (const std::string& pid : pids) {
      any = any || running(pid);
    }
    if (!any) {
      return true;
    }
    if (std::chrono::steady_clock::now() > give_up) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The real env program shows what the tool sees: the home, the XDG variables taken out so their
// defaults fall under it, a variable pointed into it, and a removal of the test's own.
TEST(ToolPosix, ToolSeesTheScratchHomeAndNotTheRemovedVariables) {
  const ScratchDir base = test_support::make_scratch();
  const test_support::ScopedScratchBase published(base.path());
  const ScopedEnv config("XDG_CONFIG_HOME", "/users/own/config");
  const ScopedEnv cache("XDG_CACHE_HOME", "/users/own/cache");
  const ScopedEnv secret("TOOLCHECK_TEST_SECRET", "do not pass");
  Scratch scratch;
  scratch.point_into("VORN_HOME", "vorn");
  const Result ran = Tool("env").home(scratch).unset("TOOLCHECK_TEST_SECRET").run();
  const std::string home = platform::os_string_of(scratch.path());
  ran.expect_success()
      .expect_stdout_contains("\nHOME=" + home + "\n")
      .expect_stdout_contains("\nVORN_HOME=" + home + "/vorn\n");
  for (const char* gone : {"XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "TOOLCHECK_TEST_SECRET="}) {
    SCOPED_TRACE(gone);
    EXPECT_EQ(ran.out().find(gone), std::string::npos) << ran.out();
  }
}

// A tool that started a child of its own and hangs, or exits at once and leaves the child
// holding its output: the time limit ends both, and the run returns, ended at its time limit
// with status 1, whether or not the tool itself had exited.
TEST(ToolPosix, TimeLimitEndsTheToolAndWhatItStarted) {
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
    std::vector<std::string> started;
    for (const auto& entry : fs::directory_iterator(pids.path())) {
      started.push_back(entry.path().filename().string());
    }
    // hang_tree and the hang it started each left their process id.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_TRUE(all_ended(started));
  }
}

// While a tool runs, its test's tool group names it as the failure messages show its command
// line, with its pid (for the hang notice of TEST_TIMEOUT); once it has ended, no more.
TEST(ToolPosix, RunningToolIsNotedInTheTestsToolGroup) {
  const ScratchDir pids = test_support::make_scratch();
  const Tool hang = Tool(platform::current_exe()->parent_path() / "hang")
                        .arg("with space")
                        .env("HANG_PID_DIR", pids.path())
                        .time_limit(std::chrono::seconds(60));
  platform::ToolGroup group;
  std::thread test([&] {
    const platform::ToolGroupScope scope(group);
    static_cast<void>(hang.run());
  });
  std::vector<platform::ToolGroup::RunningTool> tools;
  std::string pid;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((tools.empty() || pid.empty()) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    tools = group.running_tools();
    for (const auto& entry : fs::directory_iterator(pids.path())) {
      pid = entry.path().filename().string();
    }
  }
  group.end_tools();
  test.join();
  ASSERT_EQ(tools.size(), 1u);
  EXPECT_EQ(tools[0].command_line, hang.command_line());
  EXPECT_NE(tools[0].command_line.find("'with space'"), std::string::npos) << tools[0].command_line;
  EXPECT_EQ(std::to_string(tools[0].pid), pid);
  EXPECT_TRUE(group.running_tools().empty());
}

}  // namespace
}  // namespace toolcheck
