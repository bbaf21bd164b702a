#include "platform/fs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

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

// A scratch tree under a deep temporary directory: past 260 characters on Windows. Its
// directories are made with plain paths, as a scratch directory under a deep temporary
// directory is; the file is written and checked through the long form, since the standard
// library cannot reach it there; removal takes the plain path, goes all the way down, and
// touches nothing beside the tree.
TEST(RemoveTree, RemovesATreeDeeperThanTheShortPathLimitAndNothingElse) {
  const fs::path base = fresh_dir("remove_tree_long");
  write_text(base / "sentinel.txt");
  fs::path deep = base / "tree";
  const fs::path root = deep;
  ASSERT_FALSE(create_directory_exclusive(deep));
  for (int level = 0; level < 12; ++level) {
    deep /= "level_with_a_name_of_some_thirty_characters";
    ASSERT_FALSE(create_directory_exclusive(deep)) << level;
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

// Links inside the tree, and a link or a file given as the tree itself, are removed as they
// are: what they point at stays, however the walk tells a directory from the rest.
TEST(RemoveTree, RemovesLinksNeverWhatTheyPointAt) {
  const fs::path outside = fresh_dir("remove_tree_outside");
  write_text(outside / "kept.txt");
  const fs::path root = fresh_dir("remove_tree_links");
  fs::create_directories(root / "sub");
  std::error_code error;
  fs::create_directory_symlink(outside, root / "sub" / "to_dir", error);
  if (error) {
    fs::remove_all(root);
    fs::remove_all(outside);
    GTEST_SKIP() << "no symbolic links here: " << error.message();
  }
  fs::create_symlink(outside / "kept.txt", root / "to_file");
  fs::create_symlink(outside / "never_there", root / "dangling");
  fs::create_directory_symlink(outside, root.string() + "_link");
  write_text(root.string() + "_file");

  for (const fs::path& tree :
       {root, fs::path(root.string() + "_link"), fs::path(root.string() + "_file")}) {
    SCOPED_TRACE(tree.string());
    EXPECT_FALSE(remove_tree(tree));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  }
  EXPECT_TRUE(fs::exists(outside / "kept.txt"));
  fs::remove_all(outside);
}

TEST(RemoveTree, NothingThereIsSuccess) {
  EXPECT_FALSE(remove_tree(fs::absolute("remove_tree_never_created")));
}

// Each append lands after what the file held; a missing file is created by the first. (Lines of
// several threads are kept apart by the caller's lock: Wine does not make the OS's end-of-file
// append atomic across handles.)
TEST(AppendFile, AddsAtTheEndAndCreatesAMissingFile) {
  const fs::path dir = fresh_dir("append_file");
  struct Row {
    const char* name;
    std::string before;
  };
  for (const Row& row : {Row{"missing file", ""}, Row{"file with content", "earlier\n"}}) {
    SCOPED_TRACE(row.name);
    const fs::path file = dir / (std::string(row.name) + ".txt");
    if (!row.before.empty()) {
      std::ofstream(file, std::ios::binary) << row.before;
    }
    EXPECT_FALSE(append_file(file, "one\n"));
    EXPECT_FALSE(append_file(file, "two\nthree\n"));
    std::ifstream in(file, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(content, row.before + "one\ntwo\nthree\n");
  }
  EXPECT_FALSE(remove_tree(dir));
}

TEST(AppendFile, AMissingDirectoryIsAnError) {
  EXPECT_TRUE(append_file(fs::absolute("append_file_nowhere") / "file.txt", "x\n"));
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
