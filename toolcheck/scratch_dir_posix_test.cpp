#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "platform/os_error.hpp"
#include "toolcheck/scratch_dir.hpp"

namespace toolcheck {
namespace {

namespace fs = std::filesystem;

// Makes `dir` the current directory, removes it, and creates a scratch directory under a
// relative base. Ends the process: status 0 when the creation failed with the bare error of
// reading the current directory, 1 otherwise; the error's rendering goes to standard error.
[[noreturn]] void create_in_removed_directory(const fs::path& dir) {
  fs::current_path(dir);
  fs::remove(dir);
  const auto result = ScratchDir::create_in("relative");
  if (const auto* error = std::get_if<std::error_code>(&result)) {
    std::fputs(platform::debug_string(*error).c_str(), stderr);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): a death test's child, one thread
    std::exit(*error == std::errc::no_such_file_or_directory ? 0 : 1);
  }
  if (const auto* error = std::get_if<PathError>(&result)) {
    std::fputs(error->debug_string().c_str(), stderr);
  }
  std::exit(1);  // NOLINT(concurrency-mt-unsafe): as above
}

// Windows does not let a process remove its current directory, so this case is POSIX's alone.
TEST(ScratchDirDeathTest, LostCurrentDirectoryIsReturnedAsItIs) {
  const fs::path dir = fs::absolute("removed_current_directory");
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_EXIT(create_in_removed_directory(dir), testing::ExitedWithCode(0), "NotFound");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace toolcheck
