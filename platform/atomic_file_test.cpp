#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "testing/read_file.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

using test_support::read_file;

// A fresh directory per test, so what a test leaves behind is seen exactly.
class AtomicFileTest : public ::testing::Test {
 protected:
  // The process id and the test name keep tests that run at the same time apart. The directory is
  // removed first because an earlier process with the same id may have left one, and its files
  // would upset the entry counts.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = fs::temp_directory_path() /
            ("atomic_file_test_" + std::to_string(current_process_id()) + "_" + info->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  // Runs after the test body has returned, so the body's local files are already closed when the
  // tree is removed.
  void TearDown() override { fs::remove_all(m_dir); }

  // Counts direct children only, not what lies in subdirectories. The iterator skips just "." and
  // "..", so the temporary file is counted although its name starts with a dot.
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
  }

  fs::path m_dir;
};

TEST_F(AtomicFileTest, CommitReplacesTheOldFileWhole) {
  const fs::path target = m_dir / "report.xml";
  // The unnamed stream is destroyed at the end of the statement, so "old" is written and closed
  // before create looks at the target.
  std::ofstream(target) << "old";
  auto created = AtomicFile::create(target);
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
  AtomicFile file = std::move(std::get<AtomicFile>(created));
  EXPECT_EQ(file.temporary_path().parent_path(), m_dir);
  ASSERT_FALSE(file.write("new "));
  ASSERT_FALSE(file.write("content"));
  // Until the commit, a reader sees the old file.
  EXPECT_EQ(read_file(target), "old");
  // The old report and the temporary file beside it; after the commit the rename leaves one.
  EXPECT_EQ(entries(), 2u);

  ASSERT_FALSE(file.commit());
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_EQ(entries(), 1u);
  // commit() has let go of the file, so this write reports bad_file_descriptor and the target
  // keeps its content.
  EXPECT_TRUE(file.write("more"));
}

// Writes are gathered in memory and written in pieces: every byte is in the file after the
// commit, in order, across pieces of any size.
TEST_F(AtomicFileTest, EveryByteOfManyWritesReachesTheFile) {
  const fs::path target = m_dir / "events.json";
  auto created = AtomicFile::create(target);
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
  AtomicFile file = std::move(std::get<AtomicFile>(created));
  std::string expected;
  for (std::size_t i = 0; i < 3000; ++i) {
    const std::string line = std::to_string(i) + ":" + std::string(i % 97, 'x') + "\n";
    expected += line;
    ASSERT_FALSE(file.write(line));
  }
  const std::string large(200 * 1024, 'y');
  expected += large;
  ASSERT_FALSE(file.write(large));
  ASSERT_FALSE(file.write("end\n"));
  expected += "end\n";
  ASSERT_FALSE(file.commit());
  EXPECT_EQ(read_file(target), expected);
  EXPECT_EQ(entries(), 1u);
}

// Once in place the file is finished: a later write or commit is refused and changes nothing.
// Likewise once discarded: nothing reaches the target.
TEST_F(AtomicFileTest, NothingIsWrittenOrCommittedAfterTheCommit) {
  const fs::path target = m_dir / "report.xml";
  for (const bool committed : {true, false}) {
    SCOPED_TRACE(committed ? "committed" : "discarded");
    auto created = AtomicFile::create(target);
    ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
    AtomicFile file = std::move(std::get<AtomicFile>(created));
    ASSERT_FALSE(file.write("whole"));
    if (committed) {
      ASSERT_FALSE(file.commit());
    } else {
      file.discard();
    }
    EXPECT_TRUE(file.write("late"));
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(read_file(target), "whole");
    EXPECT_EQ(entries(), 1u);
  }
}

// A rename that fails (the target became a directory meanwhile) is the commit's error, and the
// temporary file goes.
TEST_F(AtomicFileTest, AFailedCommitLeavesNoTemporaryFile) {
  const fs::path target = m_dir / "report.xml";
  auto created = AtomicFile::create(target);
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
  AtomicFile& file = std::get<AtomicFile>(created);
  ASSERT_FALSE(file.write("never in place"));
  fs::create_directories(target / "held");
  EXPECT_TRUE(file.commit());
  EXPECT_FALSE(fs::exists(file.temporary_path()));
  EXPECT_EQ(entries(), 1u);
  EXPECT_TRUE(fs::is_directory(target / "held"));
}

// Two links that name each other lead nowhere: the path cannot be looked at, the OS error is
// the answer and nothing is made; such a path names no other file.
TEST_F(AtomicFileTest, ALoopOfLinksIsTheOsError) {
  std::error_code error;
  fs::create_symlink(m_dir / "b.xml", m_dir / "a.xml", error);
  if (error) {
    GTEST_SKIP() << "no symbolic links here: " << error.message();
  }
  fs::create_symlink(m_dir / "a.xml", m_dir / "b.xml");
  EXPECT_TRUE(std::holds_alternative<std::error_code>(inspect_file_target(m_dir / "a.xml")));
  EXPECT_TRUE(std::holds_alternative<std::error_code>(AtomicFile::create(m_dir / "a.xml")));
  EXPECT_EQ(entries(), 2u);
  EXPECT_FALSE(names_same_file(m_dir / "a.xml", m_dir / "b.xml"));
}

// A path under a file cannot be written: it is the OS error, and nothing is made. POSIX says so
// when the path is looked at; Windows finds no such path there and refuses the file itself.
TEST_F(AtomicFileTest, APathUnderAFileIsTheOsError) {
  std::ofstream(m_dir / "plain.txt") << "x";
  const fs::path target = m_dir / "plain.txt" / "report.xml";
#ifndef _WIN32
  EXPECT_TRUE(std::holds_alternative<std::error_code>(inspect_file_target(target)));
#endif
  EXPECT_TRUE(std::holds_alternative<std::error_code>(AtomicFile::create(target)));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, DroppedUncommittedLeavesNothingBehind) {
  const fs::path target = m_dir / "report.xml";
  {
    auto created = AtomicFile::create(target);
    ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
    // Moved once, as the reports hold it: the moved-from file must not remove anything.
    AtomicFile file = std::move(std::get<AtomicFile>(created));
    ASSERT_FALSE(file.write("half"));
  }
  // The destructor saw an open file and discarded it, and the target had never been created.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(entries(), 0u);
}

TEST_F(AtomicFileTest, TwoFilesForOnePathDoNotShareATemporary) {
  const fs::path target = m_dir / "report.xml";
  auto first = AtomicFile::create(target);
  auto second = AtomicFile::create(target);
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(first));
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(second));
  // Both names share the directory, the file name and the process id; only the counter at the end
  // tells them apart. Both files are still open here, so a shared name would mix their bytes.
  EXPECT_NE(std::get<AtomicFile>(first).temporary_path(),
            std::get<AtomicFile>(second).temporary_path());
}

TEST_F(AtomicFileTest, AMissingDirectoryIsTheOsError) {
  auto created = AtomicFile::create(m_dir / "missing" / "report.xml");
  ASSERT_TRUE(std::holds_alternative<std::error_code>(created));
  EXPECT_TRUE(std::get<std::error_code>(created));
}

TEST_F(AtomicFileTest, ADirectoryIsRefusedBeforeAnythingIsWritten) {
  auto created = AtomicFile::create(m_dir);
  ASSERT_TRUE(std::holds_alternative<std::error_code>(created));
  EXPECT_EQ(std::get<std::error_code>(created), std::errc::is_a_directory);
  EXPECT_EQ(entries(), 0u);
}

// The crash path runs without allocating or locking; it must still find the temporary file.
TEST_F(AtomicFileTest, TheCrashCleanupsTakeTheTemporaryFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows removes a file only when its last handle closes, here at the process's "
                  "end; e2e.report_crash checks it there";
#endif
  auto created = AtomicFile::create(m_dir / "report.xml");
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
  AtomicFile& file = std::get<AtomicFile>(created);
  ASSERT_FALSE(file.write("half"));
  ASSERT_TRUE(fs::exists(file.temporary_path()));
  // The file is still open and uncommitted here. Its destructor later tries to remove the same
  // path again, which does no harm because that removal ignores errors.
  run_crash_cleanups();
  EXPECT_FALSE(fs::exists(file.temporary_path()));
  EXPECT_EQ(entries(), 0u);
}

// A stop ends the tools and removes the scratch trees at once, but the runner still finishes
// its report files and puts them in place before the process ends.
TEST_F(AtomicFileTest, AStopsCleanupLeavesTheFileForItsOwner) {
  const fs::path scratch = m_dir / "scratch";
  fs::create_directories(scratch / "home");
  // Registered next to the report's own cleanup, so that one call to run_stop_cleanups shows both
  // outcomes: the tree goes and the temporary file stays.
  const ExitCleanup scratch_cleanup = ExitCleanup::removing_tree(scratch);
  auto created = AtomicFile::create(m_dir / "report.xml");
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
  AtomicFile& file = std::get<AtomicFile>(created);
  ASSERT_FALSE(file.write("run so far, "));
  run_stop_cleanups();
  EXPECT_FALSE(fs::exists(scratch));
  ASSERT_TRUE(fs::exists(file.temporary_path()));
  // The stop must leave the open handle usable as well as the name, since the owner still appends
  // before it commits.
  ASSERT_FALSE(file.write("then its end"));
  ASSERT_FALSE(file.commit());
  EXPECT_EQ(test_support::read_file(m_dir / "report.xml"), "run so far, then its end");
  // Only the report: the scratch tree is gone and the temporary file was renamed.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, ALinkIsFollowedAndKept) {
  fs::create_directories(m_dir / "real");
  const fs::path target = m_dir / "real" / "report.xml";
  const fs::path link = m_dir / "link.xml";
  std::error_code error;
  fs::create_symlink(target, link, error);
  if (error) {
    GTEST_SKIP() << "no symbolic links here: " << error.message();
  }
  // The first round finds the link dangling, so the target is Absent and gets created; the second
  // finds the regular file made by the first and replaces it.
  for (const char* content : {"created through a dangling link", "replaced through the link"}) {
    SCOPED_TRACE(content);
    auto created = AtomicFile::create(link);
    ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
    AtomicFile& file = std::get<AtomicFile>(created);
    // The temporary file belongs beside the link's target, not beside the link, or the rename
    // could cross file systems.
    EXPECT_EQ(file.temporary_path().parent_path(), target.parent_path());
    ASSERT_FALSE(file.write(content));
    ASSERT_FALSE(file.commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(target), content);
    // One entry after either round: the target itself, with no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "real"), fs::directory_iterator()), 1);
  }
}

TEST_F(AtomicFileTest, ADeviceIsWrittenInPlace) {
#ifdef _WIN32
  const fs::path device = "NUL";
#else
  const fs::path device = "/dev/null";
#endif
  // Asserted before anything commits: taken for a regular file, the device would be replaced by
  // one, and these tests may run with the rights to do it.
  auto inspected = inspect_file_target(device);
  ASSERT_TRUE(std::holds_alternative<FileTarget>(inspected));
  ASSERT_EQ(std::get<FileTarget>(inspected).kind, TargetKind::InPlace);
  auto created = AtomicFile::create(device);
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
  AtomicFile& file = std::get<AtomicFile>(created);
  ASSERT_TRUE(file.temporary_path().empty());
  ASSERT_FALSE(file.write("into the device"));
  ASSERT_FALSE(file.commit());
  EXPECT_EQ(std::get<FileTarget>(inspect_file_target(device)).kind, TargetKind::InPlace);
}

TEST_F(AtomicFileTest, NamesTheSameFileThroughLinksAndSpellings) {
  fs::create_directories(m_dir / "sub");
  std::ofstream(m_dir / "existing.xml") << "x";
  std::error_code error;
  fs::create_hard_link(m_dir / "existing.xml", m_dir / "hard.xml", error);
  const bool hard_links = !error;
  fs::create_symlink(m_dir / "existing.xml", m_dir / "link.xml", error);
  const bool links = !error;
  if (links) {
    fs::create_symlink(m_dir / "future.xml", m_dir / "dangling.xml");
    // Relative links are read from their own directory, along the whole chain.
    fs::create_symlink("dangling.xml", m_dir / "chain.xml");
    fs::create_directory_symlink("sub", m_dir / "linked_sub");
  }
  struct Row {
    const char* name;
    fs::path a;
    fs::path b;
    bool same;
  };
  const std::vector<Row> rows = {
      {"one path twice", m_dir / "new.xml", m_dir / "new.xml", true},
      {"a detour through a directory", m_dir / "sub" / ".." / "new.xml", m_dir / "new.xml", true},
      {"two names", m_dir / "new.xml", m_dir / "other.xml", false},
      {"one name in two directories", m_dir / "sub" / "new.xml", m_dir / "new.xml", false},
      {"a link and its target", m_dir / "link.xml", m_dir / "existing.xml", links},
      // Neither exists yet: the link's target is where its file will be created.
      {"a dangling link and the file it will make", m_dir / "dangling.xml", m_dir / "future.xml",
       links},
      {"a chain of links and the file it will make", m_dir / "chain.xml", m_dir / "future.xml",
       links},
      {"a file not made yet, through a linked directory", m_dir / "linked_sub" / "new.xml",
       m_dir / "sub" / "new.xml", links},
      {"two hard links of one file", m_dir / "hard.xml", m_dir / "existing.xml", hard_links},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(names_same_file(row.a, row.b), row.same);
    EXPECT_EQ(names_same_file(row.b, row.a), row.same);
  }
}

// A reader that holds the old file (as a virus scanner does on Windows) only delays the rename.
TEST_F(AtomicFileTest, AReaderHoldingTheOldFileOnlyDelaysTheCommit) {
  const fs::path target = m_dir / "report.xml";
  std::ofstream(target) << "old";
  auto created = AtomicFile::create(target);
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
  AtomicFile& file = std::get<AtomicFile>(created);
  ASSERT_FALSE(file.write("new"));
  {
    auto reader = std::make_unique<std::ifstream>(target, std::ios::binary);
    ASSERT_TRUE(reader->is_open());
    // Declared after reader, so it is destroyed first: its destructor joins the thread before
    // reader goes away, even when the assertion below returns early. The commit starts while the
    // old file is still held, for about 100 ms.
    std::jthread release([&reader] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      reader.reset();
    });
    ASSERT_FALSE(file.commit());
  }
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, TouchCreatesOrRenewsWithoutTruncating) {
  const fs::path marker = m_dir / "status";
  ASSERT_FALSE(touch_file(marker));
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(read_file(marker), "");

  std::ofstream(marker) << "kept";
  // Set back by a year (24 * 365 hours), so the renewed time is clearly later even where the file
  // system keeps coarse timestamps.
  const auto long_ago = fs::last_write_time(marker) - std::chrono::hours(24 * 365);
  fs::last_write_time(marker, long_ago);
  ASSERT_FALSE(touch_file(marker));
  EXPECT_EQ(read_file(marker), "kept");
  EXPECT_GT(fs::last_write_time(marker), long_ago);

  // Touching creates the file but not its parent directory, so a missing parent is an error.
  EXPECT_TRUE(touch_file(m_dir / "missing" / "status"));
  ASSERT_FALSE(remove_file(marker));
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(remove_file(marker));  // already gone
}

}  // namespace
}  // namespace platform
