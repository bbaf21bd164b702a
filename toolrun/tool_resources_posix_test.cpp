#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <variant>

#include "platform/current_exe.hpp"
#include "platform/program_search.hpp"
#include "toolrun/tool_command.hpp"

namespace toolrun {
namespace {

namespace fs = std::filesystem;

// Where the OS lists a process's open descriptors. POSIX only: under Wine the same path shows
// the emulator's own descriptors.
const fs::path open_fds_dir = "/proc/self/fd";

std::size_t open_fd_count() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(open_fds_dir), fs::directory_iterator()));
}

// Every pipe end and process handle of a run is released when it returns: a leak of one
// descriptor per run would show as a thousand here.
TEST(ToolResources, ThousandRunsLeaveNoDescriptorBehind) {
  std::error_code error;
  if (!fs::is_directory(open_fds_dir, error)) {
    GTEST_SKIP() << "no " << open_fds_dir << " to count descriptors in";
  }
  ToolCommand command(platform::current_exe()->parent_path() /
                      ("exit_with" + std::string(platform::executable_suffix())));
  command.arg(std::string("3")).input("ignored input");
  ASSERT_TRUE(std::holds_alternative<ToolOutput>(command.run()));  // first-use allocations
  const std::size_t before = open_fd_count();
  for (int i = 0; i < 1000; ++i) {
    auto result = command.run();
    ASSERT_TRUE(std::holds_alternative<ToolOutput>(result)) << "run " << i;
    ASSERT_EQ(std::get<ToolOutput>(result).status, 3u) << "run " << i;
  }
  EXPECT_EQ(open_fd_count(), before);
}

}  // namespace
}  // namespace toolrun
