#include "toolcheck/scratch_dir.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/os_error.hpp"
#include "platform/os_string.hpp"
#include "platform/process_end.hpp"
#include "runner/plan/run_plan.hpp"
#include "testing/scoped_env.hpp"
#include "toolcheck/kit_test_support.hpp"

namespace toolcheck {
namespace {

namespace fs = std::filesystem;
using test_support::make_scratch;

// ScratchDir::create(), as a test body calls it during a run.
ScratchDir make_scratch_in_run() {
  auto result = ScratchDir::create();
  if (!std::holds_alternative<ScratchDir>(result)) {
    throw std::runtime_error("no scratch directory in the run's scratch base");
  }
  return std::move(std::get<ScratchDir>(result));
}

bool has_scratch_name(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.size() != 10 || name.rfind(".tmp", 0) != 0) {
    return false;
  }
  for (std::size_t i = 4; i < name.size(); ++i) {
    if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) {
      return false;
    }
  }
  return true;
}

TEST(ScratchDir, CreatesUniquelyNamedDirectoryInTheTemporaryDirectory) {
  const ScratchDir first = make_scratch();
  const ScratchDir second = make_scratch();
  for (const ScratchDir* dir : {&first, &second}) {
    SCOPED_TRACE(dir->path().string());
    EXPECT_TRUE(has_scratch_name(dir->path()));
    EXPECT_TRUE(dir->path().is_absolute());
    EXPECT_TRUE(fs::is_directory(dir->path()));
    EXPECT_EQ(dir->path(), test_support::test_scratch_base() / dir->path().filename());
  }
  EXPECT_NE(first.path(), second.path());
}

// TEST_TMPDIR in the run's environment is where the plan puts the scratch base, and the runner's
// entry publishes it to the test bodies; the system's directory and a later change of the
// variable do not count.
TEST(ScratchDir, CreateGoesToTheScratchBaseThePlanTookFromTestTmpdir) {
  const ScratchDir base = make_scratch();
  const ScratchDir elsewhere = make_scratch();
  const platform::EnvSnapshot env({{"TEST_TMPDIR", platform::os_string_of(base.path())},
                                   {"TMPDIR", platform::os_string_of(elsewhere.path())}});
  runner::PlanInputs inputs;
  inputs.env = env.reader();
  inputs.system_temp = elsewhere.path();
  const auto planned = runner::plan_run(runner::RunnerOptions{}, inputs);
  ASSERT_TRUE(std::holds_alternative<runner::RunPlan>(planned));
  const test_support::ScopedScratchBase published(std::get<runner::RunPlan>(planned).scratch_base);
  const ::test_support::ScopedEnv changed("TEST_TMPDIR", platform::os_string_of(elsewhere.path()));
  const ScratchDir dir = make_scratch_in_run();
  EXPECT_EQ(dir.path().parent_path(), base.path());
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST(ScratchDir, RemovesItsTreeOnReturnAndOnUnwinding) {
  fs::path returned;
  {
    const ScratchDir dir = make_scratch();
    returned = dir.path();
    fs::create_directories(dir.path() / "vorn" / "alarms");
    std::ofstream(dir.path() / "vorn" / "alarms" / "a.txt") << "body";
  }
  EXPECT_FALSE(fs::exists(returned));

  fs::path unwound;
  try {
    const ScratchDir dir = make_scratch();
    unwound = dir.path();
    std::ofstream(dir.path() / "msg.txt") << "reminder from file\n";
    throw std::runtime_error("scenario gave up");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(unwound.empty());
  EXPECT_FALSE(fs::exists(unwound));
}

TEST(ScratchDir, ReleaseWithAFileHeldOpenReturnsNormally) {
  fs::path path;
  std::ofstream held;
  {
    const ScratchDir dir = make_scratch();
    path = dir.path();
    held.open(dir.path() / "held.txt");
    held << "still writing";
    held.flush();
  }
  // Windows refuses to delete an open file and leaves the tree; POSIX removes it. Either way
  // the release above returned, which is what matters here.
  held.close();
  std::error_code ignored;
  fs::remove_all(path, ignored);
  EXPECT_FALSE(fs::exists(path));
}

TEST(ScratchDir, OnlyTheLastOwnerRemovesAndKeepLeavesTheDirectory) {
  fs::path path;
  {
    ScratchDir outer = make_scratch();
    path = outer.path();
    {
      const ScratchDir moved = std::move(outer);
      EXPECT_EQ(moved.path(), path);
    }
    EXPECT_FALSE(fs::exists(path));
  }

  {
    ScratchDir kept = make_scratch();
    kept.set_keep(true);
    path = kept.path();
  }
  EXPECT_TRUE(fs::is_directory(path));
  fs::remove_all(path);
}

TEST(ScratchDir, MissingBaseFailsAtOnceWithTheAttemptedPath) {
  const ScratchDir parent = make_scratch();
  const fs::path base = parent.path() / "missing";
  auto result = ScratchDir::create_in(base);
  ASSERT_TRUE(std::holds_alternative<PathError>(result));
  const PathError& error = std::get<PathError>(result);

  EXPECT_EQ(platform::error_kind_name(error.error), "NotFound");
  EXPECT_EQ(error.path.parent_path(), base);
  EXPECT_TRUE(has_scratch_name(error.path));
  EXPECT_TRUE(fs::is_empty(parent.path()));

  const std::string quoted = platform::quoted_path(error.path);
  EXPECT_EQ(error.text(), error.error.message() + " (os error " +
                              std::to_string(error.error.value()) + ") at path " + quoted);
  EXPECT_EQ(error.debug_string(), "Custom { kind: NotFound, error: PathError { path: " + quoted +
                                      ", err: " + platform::debug_string(error.error) + " } }");
}

// A fail-fast stop ends the process while abandoned tests still own scratch directories:
// the early end removes them, except one its owner keeps.
TEST(ScratchDirDeathTest, EarlyProcessEndRemovesLiveDirectories) {
  // A plain directory beside the test, not a ScratchDir: the ending process (a fork, or a new
  // run of this test on Windows) must not own it, or it would remove it too.
  const fs::path base = fs::absolute("early_end_base");
  fs::remove_all(base);
  fs::create_directories(base);
  EXPECT_EXIT(
      {
        auto live = ScratchDir::create_in(base);
        auto kept = ScratchDir::create_in(base);
        std::get<ScratchDir>(kept).set_keep(true);
        std::ofstream(std::get<ScratchDir>(live).path() / "tool-output.txt") << "left by a tool";
        platform::end_process(3);
      },
      testing::ExitedWithCode(3), "");
  std::size_t remaining = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(base)) {
    ++remaining;
  }
  EXPECT_EQ(remaining, 1u);  // only the kept one
  fs::remove_all(base);
}

TEST(PathError, RendersCustomErrorsAndEscapesThePath) {
  const PathError error{R"(C:\Temp\a"b)", std::make_error_code(std::errc::file_exists),
                        "too many temporary files exist"};
  EXPECT_EQ(error.text(), R"(too many temporary files exist at path "C:\\Temp\\a\"b")");
  EXPECT_EQ(error.debug_string(),
            R"(Custom { kind: AlreadyExists, error: PathError { path: "C:\\Temp\\a\"b", )"
            R"(err: Custom { kind: AlreadyExists, error: "too many temporary files exist" } } })");
}

}  // namespace
}  // namespace toolcheck
