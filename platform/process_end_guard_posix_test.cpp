// Never a signal to a pid that is not a tool. These cases signal for real, so they run only as
// the first process of a private PID namespace (platform/CMakeLists.txt starts them so), where
// a fault cannot reach anything outside.
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, not in <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/exit_cleanup.hpp"
#include "platform/process_end_detail.hpp"
#include "platform/tool_group.hpp"

namespace platform {
namespace {

constexpr std::intptr_t not_tools[] = {-1, 0, 1};

// A child that sleeps until it is killed, in our process group or in one of its own (as a tool
// is).
pid_t start_sleeper(bool own_group) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (own_group) {
      ::setpgid(0, 0);
    }
    for (;;) {
      ::pause();
    }
  }
  if (pid > 0 && own_group) {
    ::setpgid(pid, pid);
  }
  return pid;
}

bool alive(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

// The signal that ended `pid`, once reaped; 0 when it ended otherwise.
int reap(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status)) {
    return 0;
  }
  return WTERMSIG(status);
}

TEST(ProcessEndGuard, SignalsNothingButAStartedTool) {
  if (::getpid() != 1) {
    GTEST_SKIP() << "needs to be the first process of a private PID namespace "
                    "(unshare --pid --fork --kill-child --mount-proc)";
  }
  // A group of our own inside the namespace, so that a kill(0) could not reach our parent.
  ASSERT_EQ(::setpgid(0, 0), 0);
  // kill(0) or kill(-1) would end the first, only kill(-1) the second.
  const pid_t beside = start_sleeper(false);
  const pid_t apart = start_sleeper(true);
  const pid_t tool = start_sleeper(true);
  ASSERT_GT(beside, 1);
  ASSERT_GT(apart, 1);
  ASSERT_GT(tool, 1);

  {
    // The control: a started tool in a group is ended, with its own group.
    ToolGroup group;
    ExitCleanup registered;
    {
      const ToolGroupScope scope(group);
      registered = ExitCleanup::ending_process(tool);
    }
    group.end_tools();
    EXPECT_TRUE(group.ended_a_tool());
    registered = ExitCleanup();
    EXPECT_EQ(reap(tool), SIGKILL);
  }

  // -1, 0 and 1 in the crash table and in every ending path: no slot, and no signal.
  ToolGroup group;
  std::vector<ExitCleanup> cleanups;
  {
    const ToolGroupScope scope(group);
    for (const std::intptr_t value : not_tools) {
      cleanups.push_back(ExitCleanup::ending_process(value, value));
    }
  }
  group.end_tools();
  EXPECT_FALSE(group.ended_a_tool());
  for (const std::intptr_t value : not_tools) {
    detail::crash_end_process(value);
    detail::end_tool(value, value);
  }
  run_stop_cleanups();
  run_crash_cleanups();
  run_last_cleanups();
  cleanups.clear();

  EXPECT_TRUE(alive(beside));
  EXPECT_TRUE(alive(apart));
  for (const pid_t sleeper : {beside, apart}) {
    ::kill(sleeper, SIGKILL);
    EXPECT_EQ(reap(sleeper), SIGKILL);
  }
}

}  // namespace
}  // namespace platform
