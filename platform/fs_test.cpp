#include "platform/fs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs_detail.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path fresh_dir(std::string_view stem) {
  std::random_device random;
  fs::path dir = fs::absolute(std::string(stem) + "_" + std::to_string(random()));
  fs::create_directories(dir);
  return dir;
}

void write_text(const fs::path& path) { std::ofstream(path) << "left by the tool"; }

void make_read_only(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// A tool may leave read-only files (and directories) in its home; on Windows they refuse
// deletion until the attribute is gone, and they must not stop the rest of the tree going.
TEST(RemoveTree, RemovesReadOnlyEntriesAndEverythingAroundThem) {
  const fs::path root = fresh_dir("remove_tree_read_only");
  for (const char* name : {"a", "m", "z"}) {
    fs::create_directories(root / name / "inner");
    write_text(root / name / "inner" / "plain.txt");
    write_text(root / name / "locked.txt");
    make_read_only(root / name / "locked.txt");
    write_text(root / (std::string(name) + ".txt"));
  }
  make_read_only(root / "m" / "inner");

  EXPECT_FALSE(remove_tree(root));
  EXPECT_FALSE(fs::exists(root));
}

// Whatever fails (a file held open on Windows) stays with its parents, but the walk goes on:
// the siblings before and after it are gone, and the failure is what is returned.
TEST(RemoveTree, GoesOnPastAnEntryThatCannotGo) {
  const fs::path root = fresh_dir("remove_tree_held");
  for (const char* name : {"a", "m", "z"}) {
    fs::create_directories(root / name);
    write_text(root / name / "file.txt");
  }
  std::ofstream held(root / "m" / "held.txt");
  held << "still writing";
  held.flush();

  const std::error_code error = remove_tree(root);
  const bool held_stays = fs::exists(root / "m" / "held.txt");
  EXPECT_EQ(static_cast<bool>(error), held_stays);
  for (const char* gone : {"a", "z", "m/file.txt"}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(fs::exists(root / gone));
  }
  held.close();
  EXPECT_FALSE(remove_tree(root));
  EXPECT_FALSE(fs::exists(root));
}

// A scratch tree under a deep temporary directory: past 260 characters on Windows. Made and
// checked through the long form, since the standard library cannot reach it there; removal
// takes the plain path, goes all the way down, and touches nothing beside the tree.
TEST(RemoveTree, RemovesATreeDeeperThanTheShortPathLimitAndNothingElse) {
  const fs::path base = fresh_dir("remove_tree_long");
  write_text(base / "sentinel.txt");
  fs::path deep = base / "tree";
  const fs::path root = deep;
  ASSERT_FALSE(create_directory_exclusive(detail::long_path(deep)));
  for (int level = 0; level < 12; ++level) {
    deep /= "level_with_a_name_of_some_thirty_characters";
    ASSERT_FALSE(create_directory_exclusive(detail::long_path(deep))) << level;
  }
  ASSERT_GT(deep.native().size(), 300u);
  ASSERT_FALSE(write_file(detail::long_path(deep / "file.txt"), "deep"));

  EXPECT_FALSE(remove_tree(root));
  std::error_code error;
  EXPECT_EQ(detail::tree_entry_at(detail::long_path(root), error), detail::TreeEntry::Missing);
  EXPECT_FALSE(error);
  EXPECT_TRUE(fs::exists(base / "sentinel.txt"));
  EXPECT_FALSE(remove_tree(base));
}

TEST(RemoveTree, NothingThereIsSuccess) {
  EXPECT_FALSE(remove_tree(fs::absolute("remove_tree_never_created")));
}

// Appends from many threads at once, each line one call: every line arrives whole, after what
// the file held, and a missing file is created by the first.
TEST(AppendFile, KeepsLinesWholeUnderConcurrentAppends) {
  const fs::path dir = fresh_dir("append_file");
  struct Row {
    const char* name;
    std::string before;
  };
  for (const Row& row : {Row{"missing file", ""}, Row{"file with content", "earlier line\n"}}) {
    SCOPED_TRACE(row.name);
    const fs::path file = dir / (std::string(row.name) + ".txt");
    if (!row.before.empty()) {
      std::ofstream(file) << row.before;
    }
    constexpr int threads = 4;
    constexpr int lines = 200;
    {
      std::vector<std::jthread> writers;
      for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&file, t] {
          for (int i = 0; i < lines; ++i) {
            const std::string line = "writer " + std::to_string(t) + " line " + std::to_string(i) +
                                     std::string(static_cast<std::size_t>(i % 50), '.') + "\n";
            EXPECT_FALSE(append_file(file, line));
          }
        });
      }
    }
    std::ifstream in(file);
    std::string first;
    if (!row.before.empty()) {
      std::getline(in, first);
      EXPECT_EQ(first + "\n", row.before);
    }
    std::vector<int> next(threads, 0);
    std::string line;
    while (std::getline(in, line)) {
      int t = -1;
      int i = -1;
      ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d", &t, &i), 2) << line;
      ASSERT_TRUE(t >= 0 && t < threads) << line;
      EXPECT_EQ(i, next[static_cast<std::size_t>(t)]) << line;
      next[static_cast<std::size_t>(t)] = i + 1;
      EXPECT_EQ(line, "writer " + std::to_string(t) + " line " + std::to_string(i) +
                          std::string(static_cast<std::size_t>(i % 50), '.'));
    }
    EXPECT_EQ(next, std::vector<int>(threads, lines));
  }
  EXPECT_FALSE(remove_tree(dir));
}

TEST(AppendFile, AMissingDirectoryIsAnError) {
  EXPECT_EQ(append_file(fs::absolute("append_file_nowhere") / "file.txt", "x\n"),
            std::errc::no_such_file_or_directory);
}

// The tree arrives whole at its new place (parents made) and the old place is gone; a target
// that exists already, even as an empty directory, is refused and the source stays whole.
TEST(MoveDirectory, MovesATreeAndRefusesATakenPlace) {
  const fs::path dir = fresh_dir("move_directory");
  const fs::path from = dir / "scratch";
  fs::create_directories(from / "home" / ".config");
  write_text(from / "home" / ".config" / "settings.json");
  write_text(from / "msg.txt");

  const fs::path to = dir / "outputs" / "test" / "scratch";
  ASSERT_FALSE(move_directory(from, to));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_TRUE(fs::is_regular_file(to / "home" / ".config" / "settings.json"));
  EXPECT_TRUE(fs::is_regular_file(to / "msg.txt"));

  fs::create_directories(from);
  write_text(from / "msg.txt");
  fs::create_directories(dir / "taken");
  EXPECT_EQ(move_directory(from, dir / "taken"), std::errc::file_exists);
  EXPECT_EQ(move_directory(from, to), std::errc::file_exists);
  EXPECT_TRUE(fs::is_regular_file(from / "msg.txt"));
  EXPECT_FALSE(remove_tree(dir));
}

}  // namespace
}  // namespace platform
