#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "platform/marker_file.hpp"
#include "platform/process.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory per test, so what a test leaves behind is seen exactly.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = fs::temp_directory_path() /
            ("atomic_file_test_" + std::to_string(current_process_id()) + "_" + info->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
  }

  fs::path m_dir;
};

TEST_F(AtomicFileTest, CommitReplacesTheOldFileWhole) {
  const fs::path target = m_dir / "report.xml";
  std::ofstream(target) << "old";
  auto created = AtomicFile::create(target);
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(created));
  AtomicFile file = std::move(std::get<AtomicFile>(created));
  EXPECT_EQ(file.temporary_path().parent_path(), m_dir);
  ASSERT_FALSE(file.write("new "));
  ASSERT_FALSE(file.write("content"));
  // Until the commit, a reader sees the old file.
  EXPECT_EQ(contents(target), "old");
  EXPECT_EQ(entries(), 2u);

  ASSERT_FALSE(file.commit());
  EXPECT_EQ(contents(target), "new content");
  EXPECT_EQ(entries(), 1u);
  EXPECT_TRUE(file.write("more"));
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
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(entries(), 0u);
}

TEST_F(AtomicFileTest, TwoFilesForOnePathDoNotShareATemporary) {
  const fs::path target = m_dir / "report.xml";
  auto first = AtomicFile::create(target);
  auto second = AtomicFile::create(target);
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(first));
  ASSERT_TRUE(std::holds_alternative<AtomicFile>(second));
  EXPECT_NE(std::get<AtomicFile>(first).temporary_path(),
            std::get<AtomicFile>(second).temporary_path());
}

TEST_F(AtomicFileTest, AMissingDirectoryIsTheOsError) {
  auto created = AtomicFile::create(m_dir / "missing" / "report.xml");
  ASSERT_TRUE(std::holds_alternative<std::error_code>(created));
  EXPECT_TRUE(std::get<std::error_code>(created));
}

TEST_F(AtomicFileTest, TouchCreatesOrRenewsWithoutTruncating) {
  const fs::path marker = m_dir / "status";
  ASSERT_FALSE(touch_file(marker));
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(contents(marker), "");

  std::ofstream(marker) << "kept";
  const auto long_ago = fs::last_write_time(marker) - std::chrono::hours(24 * 365);
  fs::last_write_time(marker, long_ago);
  ASSERT_FALSE(touch_file(marker));
  EXPECT_EQ(contents(marker), "kept");
  EXPECT_GT(fs::last_write_time(marker), long_ago);

  EXPECT_TRUE(touch_file(m_dir / "missing" / "status"));
  ASSERT_FALSE(remove_file(marker));
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(remove_file(marker));  // already gone
}

}  // namespace
}  // namespace platform
