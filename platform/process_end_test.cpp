#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.hpp"
#include "platform/exit_cleanup.hpp"
#include "platform/fs.hpp"
#include "platform/process_end_detail.hpp"
#include "platform/thread.hpp"

namespace platform {
namespace {

void write_file_or_fail(const std::filesystem::path& path, std::string_view bytes) {
  ASSERT_FALSE(write_file(path, bytes)) << path;
}

// The crash path has no ceiling: more trees than one chunk of its table holds, and a tree far
// deeper than a walk with a buffer per level could afford, all go.
TEST(CrashCleanups, RemoveEveryRegisteredTreeAtAnyDepth) {
  namespace fs = std::filesystem;
  const fs::path base = fs::absolute(system_temp_directory(EnvSnapshot::take())) /
                        ("crash_cleanups_" + std::to_string(current_thread_id()));
  fs::create_directories(base);
  std::vector<ExitCleanup> cleanups;
  for (int i = 0; i < 300; ++i) {
    const fs::path tree = base / ("tree" + std::to_string(i));
    fs::create_directories(tree / "sub");
    write_file_or_fail(tree / "sub" / "file", "x");
    cleanups.push_back(ExitCleanup::removing_tree(tree));
  }
  fs::path deep = base / "deep";
  const fs::path deep_root = deep;
  for (int level = 0; level < 40; ++level) {
    deep /= "d";
  }
  fs::create_directories(deep);
  write_file_or_fail(deep / "file", "x");
  cleanups.push_back(ExitCleanup::removing_tree(deep_root));

  // Defined before the test that closes the registry (registrations would run at once after it).
  ASSERT_TRUE(fs::exists(deep / "file"));
  run_crash_cleanups();
  EXPECT_TRUE(fs::is_empty(base)) << fs::begin(fs::directory_iterator(base))->path();
  cleanups.clear();
  fs::remove_all(base);
}

// One remover per tree: a crash pass that comes while the owner removes its tree leaves the
// tree to it (it is still there while the owner holds it) and waits; a pass that came first
// leaves the owner nothing to do.
TEST(CrashCleanups, RemoveEachTreeOnceWhoeverComesFirst) {
  namespace fs = std::filesystem;
  const fs::path base = fs::absolute(system_temp_directory(EnvSnapshot::take())) /
                        ("remove_once_" + std::to_string(current_thread_id()));
  for (const bool pass_first : {false, true}) {
    SCOPED_TRACE(pass_first ? "the pass first" : "the owner first");
    const fs::path tree = base / "tree";
    fs::create_directories(tree / "sub");
    write_file_or_fail(tree / "sub" / "file", "x");
    ExitCleanup cleanup = ExitCleanup::removing_tree(tree);
    if (pass_first) {
      run_crash_cleanups();
    }
    int removals = 0;
    std::thread pass;
    cleanup.release_tree([&] {
      ++removals;
      pass = std::thread([] { run_crash_cleanups(); });
      // Long enough for a pass that ignored the owner to have removed the tree.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_TRUE(fs::exists(tree / "sub" / "file"));
      fs::remove_all(tree);
    });
    if (pass.joinable()) {
      pass.join();
    }
    EXPECT_EQ(removals, pass_first ? 0 : 1);
    EXPECT_FALSE(fs::exists(tree));
  }
  fs::remove_all(base);
}

// A pass cut short while it holds a slot (a stop's pass that a crash interrupts on its own
// thread, or one the end overtakes) leaves the slot claimed: the last cleanups do its work all
// the same. The first pass is held right after its claim here, as the interruption would.
TEST(CrashCleanups, TheLastCleanupsFinishWhatAnotherPassHolds) {
  namespace fs = std::filesystem;
  const fs::path tree = fs::absolute(system_temp_directory(EnvSnapshot::take())) /
                        ("held_pass_" + std::to_string(current_thread_id()));
  fs::create_directories(tree / "sub");
  write_file_or_fail(tree / "sub" / "file", "x");
  ExitCleanup cleanup = ExitCleanup::removing_tree(tree);
  static std::atomic<bool> holding{false};
  static std::atomic<bool> released{false};
  detail::slot_claimed_hook.store([]() noexcept {
    if (!holding.exchange(true)) {
      while (!released.load()) {
        std::this_thread::yield();
      }
    }
  });
  std::thread held_pass([] { run_crash_cleanups(); });
  while (!holding.load()) {
    std::this_thread::yield();
  }
  run_last_cleanups();
  EXPECT_FALSE(fs::exists(tree));
  released.store(true);
  held_pass.join();
  detail::slot_claimed_hook.store(nullptr);
  fs::remove_all(tree);
}

// run_exit_cleanups closes the registry for the rest of the process, so everything it promises
// is checked in this one test.
TEST(ExitCleanup, RunsLiveCleanupsNewestFirstThenRunsLateOnesAtOnce) {
  std::string ran;
  ExitCleanup first([&ran] { ran += "first "; });
  ExitCleanup dropped([&ran] { ran += "dropped "; });
  ExitCleanup second([&ran] { ran += "second "; });
  ExitCleanup throwing([] { throw 1; });
  { ExitCleanup gone(std::move(dropped)); }
  ExitCleanup moved_into;
  moved_into = std::move(second);

  run_exit_cleanups();
  EXPECT_EQ(ran, "second first ");

  ExitCleanup late([&ran] { ran += "late"; });
  EXPECT_EQ(ran, "second first late");
}

}  // namespace
}  // namespace platform
