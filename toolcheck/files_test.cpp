/*
 * Runs the file and tree expectations on real scratch directories and catches their aborts as
 * text, where "(passed)" stands for no abort. The first test covers plain files and line ends; the
 * second takes one tree through the golden modes in sequence, each step building on the files the
 * previous one left.
 */
#include "toolcheck/files.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs.hpp"
#include "testing/read_file.hpp"
#include "toolcheck/golden_compare.hpp"
#include "toolcheck/kit_test_support.hpp"

namespace toolcheck {
namespace {

using test_support::abort_message;
namespace fs = std::filesystem;

// platform::write_file returns an error code that is false on success, hence ASSERT_FALSE.
void write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  ASSERT_FALSE(platform::write_file(path, bytes));
}

TEST(Files, ExistsAbsentAndText) {
  const ScratchDir dir = test_support::make_scratch();
  // The line ends are mixed on purpose: neither "a\nb\n" nor "a\r\nb\r\n" equals these bytes, so
  // both match only because CR LF is read as LF on each side.
  write(dir.path() / "out.txt", "a\r\nb\n");
  EXPECT_EQ(abort_message([&] {
              expect_exists(dir.path() / "out.txt");
              expect_exists(dir.path());
              expect_absent(dir.path() / "gone");
              expect_file(dir.path() / "out.txt", "a\nb\n");
              expect_file(dir.path() / "out.txt", "a\r\nb\r\n");
              expect_file(dir.path() / "out.txt", "a\r\nb\n", LineEnds::Exact);
            }),
            "(passed)");
  EXPECT_NE(abort_message([&] { expect_file(dir.path() / "out.txt", "a\nb\n", LineEnds::Exact); }),
            "(passed)");
}

// A tree through its life: missing golden, written, passing with redaction, rewritten without
// what it no longer has, reviewed into "<golden>.new".
TEST(Files, TreeGoldenThroughTheUpdateModes) {
  const ScratchDir dir = test_support::make_scratch();
  const fs::path tree = dir.path() / "site";
  const fs::path golden = dir.path() / "golden" / "site";
  write(tree / "index.html", "<p>built in 12ms</p>\r\n");
  write(tree / "css" / "site.css", "p {}\n");
  // An empty directory is an entry too and has to reach the golden tree.
  fs::create_directories(tree / "empty");
  const Redactions redactions;
  const auto check = [&] {
    return abort_message([&] { expect_tree_golden(tree, golden, redactions); });
  };
  EXPECT_NE(check(), "(passed)");
  {
    // The braces limit the guard, so the checks after them run in the normal mode again.
    const test_support::ScopedToolCheckSettings update({true, false, {}});
    EXPECT_EQ(check(), "(passed)");
  }
  EXPECT_EQ(::test_support::read_file(golden / "index.html"), "<p>built in [DURATION]</p>\n");
  EXPECT_TRUE(fs::is_directory(golden / "empty"));
  // "3 s" and "12ms" both become [DURATION], so the golden file still matches.
  write(tree / "index.html", "<p>built in 3 s</p>\n");
  EXPECT_EQ(check(), "(passed)");

  // The tree now differs both ways: one golden file is missing and one file is extra.
  fs::remove(tree / "css" / "site.css");
  write(tree / "new.txt", "new\n");
  {
    runner::GoldenSettings review;
    review.review = true;
    const test_support::ScopedToolCheckSettings update({true, false, {}});
    const test_support::ScopedGoldenSettings scoped(review);
    EXPECT_NE(check(), "(passed)");
    // Review leaves the golden tree alone, so the removed file is still in it but not in the tree
    // written for review.
    EXPECT_TRUE(fs::exists(golden / "css" / "site.css"));
    EXPECT_EQ(::test_support::read_file(review_path(golden) / "new.txt"), "new\n");
    EXPECT_FALSE(fs::exists(review_path(golden) / "css" / "site.css"));
  }
  {
    const test_support::ScopedToolCheckSettings update({true, false, {}});
    EXPECT_EQ(check(), "(passed)");
  }
  EXPECT_FALSE(fs::exists(golden / "css" / "site.css"));
  // The directory stays, now empty, because the actual tree still has it.
  EXPECT_TRUE(fs::is_directory(golden / "css"));
  EXPECT_EQ(::test_support::read_file(golden / "new.txt"), "new\n");
  EXPECT_EQ(check(), "(passed)");
}

}  // namespace
}  // namespace toolcheck
