// Never an end to a handle that is not a tool's: null, 1 and -1 (the current process's
// pseudo-handle, which TerminateProcess would end) in the crash table and in every ending path.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/exit_cleanup.hpp"
#include "platform/process_end_detail.hpp"
#include "platform/tool_group.hpp"

namespace platform {
namespace {

TEST(ProcessEndGuard, EndsNothingButAStartedTool) {
  constexpr std::intptr_t not_tools[] = {-1, 0, 1};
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
  // Still running: an end of -1 would have ended this process before this line.
  cleanups.clear();
  SUCCEED();
}

}  // namespace
}  // namespace platform
