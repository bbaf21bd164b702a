/*
 * Checks the text of a log line for each kind of outcome, then the file itself: that creating a
 * log drops old contents, that lines land in order, and that a path that cannot be created gives
 * an error.
 */
#include "runner/exec/result_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "testing/read_file.hpp"

namespace runner {
namespace {

// Only the name matters to most rows; the other fields keep their defaults.
TestDescriptor named(std::string_view name) {
  TestDescriptor test;
  test.name = name;
  return test;
}

TEST(ResultLog, OneLinePerOutcome) {
  const TestDescriptor plain = named("stdin_body_accepted");
  TestDescriptor with_reason = named("slow_one");
  with_reason.ignore = true;
  with_reason.ignore_message = "too slow";
  struct Row {
    const char* name;
    FinishedTest test;
    std::string expected;
  };
  using std::chrono::milliseconds;
  // The first row carries output, which must not show up in the line. The rounding row has 61.2496
  // s, which becomes 61.250 where cutting would give 61.249.
  const Row rows[] = {
      {"passed",
       {0, plain, TestOutcome::passed(), std::nullopt, "out"},
       "ok stdin_body_accepted\n"},
      {"passed with time",
       {0, plain, TestOutcome::passed(), milliseconds(512), {}},
       "ok stdin_body_accepted <0.512s>\n"},
      {"time rounds to millis",
       {0, plain, TestOutcome::passed(), std::chrono::microseconds(61249600), {}},
       "ok stdin_body_accepted <61.250s>\n"},
      {"failed",
       {0, plain, TestOutcome::failed(), std::nullopt, {}},
       "failed stdin_body_accepted\n"},
      {"failed with message",
       {0, plain, TestOutcome::failed_with("boom"), milliseconds(3), {}},
       "failed: boom stdin_body_accepted <0.003s>\n"},
      {"ignored",
       {0, plain, TestOutcome::ignored(), std::nullopt, {}},
       "ignored stdin_body_accepted\n"},
      {"ignored with reason",
       {0, with_reason, TestOutcome::ignored(), std::nullopt, {}},
       "ignored: too slow slow_one\n"},
      {"time limit",
       {0, plain, TestOutcome::time_limit_exceeded(), milliseconds(1000), {}},
       "failed (time limit exceeded) stdin_body_accepted <1.000s>\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(result_log_line(row.test), row.expected);
  }
}

TEST(ResultLog, CreateEmptiesAnExistingFileAndAppendsLines) {
  // The random number keeps test processes running at the same time off each other's file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("result_log_test_" + std::to_string(std::random_device()()) + ".log");
  // The temporary stream closes at the end of this statement, so the old text is in the file
  // before create empties it.
  std::ofstream(path) << "old contents\n";
  {
    // The block ends the log's life before the file is read back and removed.
    auto created = ResultLog::create(path);
    ASSERT_TRUE(std::holds_alternative<ResultLog>(created));
    auto& log = std::get<ResultLog>(created);
    // An error code converts to true only when it holds an error, so false means the line was
    // written.
    EXPECT_FALSE(log.append({0, named("a"), TestOutcome::passed(), std::nullopt, {}}));
    EXPECT_FALSE(log.append({1, named("b"), TestOutcome::failed(), std::nullopt, {}}));
  }
  EXPECT_EQ(test_support::read_file(path), "ok a\nfailed b\n");
  std::filesystem::remove(path);

  // The file is gone by now, so the directories in this path do not exist.
  auto missing_dir = ResultLog::create(path / "no" / "such" / "dir.log");
  EXPECT_TRUE(std::holds_alternative<std::error_code>(missing_dir));
}

}  // namespace
}  // namespace runner
