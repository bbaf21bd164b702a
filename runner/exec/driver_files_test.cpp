/*
 * Exercises the driver files on a real file system, each file test in a directory of its own. The
 * driver file settings are shared by the whole process, so a fixture clears them at the end and
 * the tests set the ones they need. Two table tests cover the pure text functions, name cleaning
 * and limit warnings. The rest check appending, writes from several threads, and moving a failed
 * test's scratch directory.
 */
#include "runner/exec/driver_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runner/exec/run_context.hpp"
#include "testing/read_file.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A private directory and the run's driver files set for the test, unset again at its end.
class DriverFilesFixture {
 public:
  // Makes the directory but leaves the driver files unset, so a test can first check that nothing
  // happens without them. The random suffix keeps parallel or repeated runs apart, and the
  // absolute path does not depend on a later working directory.
  explicit DriverFilesFixture(std::string_view stem) {
    std::random_device random;
    m_dir = fs::absolute(std::string(stem) + "_" + std::to_string(random()));
    fs::create_directories(m_dir);
  }
  ~DriverFilesFixture() {
    // Unset before the directory is removed, so that nothing appends to a path that is going away.
    set_driver_files({});
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing, which matters in
    // a destructor.
    fs::remove_all(m_dir, ignored);
  }
  DriverFilesFixture(const DriverFilesFixture&) = delete;
  DriverFilesFixture& operator=(const DriverFilesFixture&) = delete;

  const fs::path& dir() const { return m_dir; }

 private:
  fs::path m_dir;
};

TEST(SafePathComponent, GivesOneNameThatIsSafeEverywhere) {
  struct Row {
    std::string name;
    std::string safe;
  };
  // Cleaning works on bytes, so the two bytes of "é" become two underscores. For "." the prefix
  // gives "_." and the trailing dot is then replaced, which makes "__"; ".." becomes "_.." and
  // then "_._". "CON.txt" is caught because the part before the first dot is compared in lower
  // case, while "com0" is kept because the digit must be 1 to 9.
  const std::vector<Row> rows = {
      {"stdin_body_accepted", "stdin_body_accepted"},
      {"intake::catalogue::a-b.c", "intake__catalogue__a-b.c"},
      {"name with spaces/and\\slashes", "name_with_spaces_and_slashes"},
      {"caf\xc3\xa9", "caf__"},
      {"", "_"},
      {".", "__"},
      {"..", "_._"},
      {".hidden", "_.hidden"},
      {"ends.", "ends_"},
      {"nul", "_nul"},
      {"CON.txt", "_CON.txt"},
      {"com7", "_com7"},
      {"com0", "com0"},
      {"console", "console"},
      {std::string(150, 'x'), std::string(100, 'x')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(safe_path_component(row.name), row.safe);
  }
}

TEST(TimeLimitWarning, NamesTheLimitReached) {
  TimingSettings timing;
  // Replaces the integration limits only, so the descriptor of the default kind below still shows
  // its own fixed limits.
  timing.integration = TimeLimits{milliseconds(500), milliseconds(2000)};
  TestDescriptor integration;
  integration.name = "slow_check";
  integration.kind = TestKind::Integration;
  TestDescriptor unspecified;
  unspecified.name = "plain";
  struct Row {
    const char* name;
    // A reference, so both descriptors must outlive the rows.
    const TestDescriptor& test;
    std::chrono::nanoseconds time;
    std::optional<std::string> line;
  };
  // Times equal to a limit already count as reaching it, and 499 ms gives no line. At 2000 ms both
  // limits are reached and the critical one is named. The time 1,234,567 microseconds is rounded
  // up to 1.235 s, not cut to 1.234.
  const std::vector<Row> rows = {
      {"below the warn limit", integration, milliseconds(499), std::nullopt},
      {"at the warn limit", integration, milliseconds(500),
       "warning: test slow_check took 0.500 s, at or above its warn limit of 0.500 s\n"},
      {"rounded to thousandths", integration, std::chrono::microseconds(1'234'567),
       "warning: test slow_check took 1.235 s, at or above its warn limit of 0.500 s\n"},
      {"at the critical limit", integration, milliseconds(2000),
       "warning: test slow_check took 2.000 s, at or above its critical limit of 2.000 s\n"},
      {"the unspecified kind's fixed limits", unspecified, std::chrono::seconds(61),
       "warning: test plain took 61.000 s, at or above its warn limit of 60.000 s\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(time_limit_warning(row.test, row.time, timing), row.line);
  }
}

// Appended after what the files held, line breaks inside a field flattened so the
// infrastructure file stays two lines per failure; nothing is made without a variable.
TEST(DriverFiles, AppendWarningsAndInfrastructureFailures) {
  const DriverFilesFixture fixture("driver_files_append");
  const fs::path warnings = fixture.dir() / "warnings.txt";
  const fs::path infrastructure = fixture.dir() / "infrastructure.txt";

  // No driver files are set yet, so both calls must leave the directory empty.
  append_warning("not written\n");
  report_infrastructure_failure("not", "written");
  EXPECT_TRUE(fs::is_empty(fixture.dir()));

  // Existing content shows that the file is appended to and not truncated.
  std::ofstream(warnings, std::ios::binary) << "earlier\n";
  set_driver_files({warnings, infrastructure, std::nullopt});
  append_warning("warning: one\n");
  TestDescriptor hangs;
  hangs.name = "hangs";
  append_warning(long_running_warning(hangs));
  // Each line break character becomes one space, so "\r\n" leaves two spaces between "second" and
  // "line".
  report_infrastructure_failure("tool vesk", "first line\nsecond\r\nline");
  report_infrastructure_failure("scratch directory", "later");

  EXPECT_EQ(test_support::read_file(warnings),
            "earlier\nwarning: one\nwarning: test hangs has been running for over 60 seconds\n");
  EXPECT_EQ(test_support::read_file(infrastructure),
            "tool vesk\nfirst line second  line\nscratch directory\nlater\n");
}

// Warnings come from any worker thread: each line arrives whole, in each thread's order.
TEST(DriverFiles, KeepsLinesOfConcurrentWarningsWhole) {
  const DriverFilesFixture fixture("driver_files_threads");
  const fs::path warnings = fixture.dir() / "warnings.txt";
  set_driver_files({warnings, std::nullopt, std::nullopt});
  constexpr int threads = 4;
  constexpr int lines = 100;
  {
    // The inner block ends the lifetime of the jthreads, whose destructors join, so the file is
    // read after the last write.
    std::vector<std::jthread> writers;
    for (int t = 0; t < threads; ++t) {
      writers.emplace_back([t] {
        for (int i = 0; i < lines; ++i) {
          // The run of 0 to 39 dots gives the lines different lengths, so a line cut short or
          // mixed with another does not match the text rebuilt below.
          append_warning("writer " + std::to_string(t) + " line " + std::to_string(i) +
                         std::string(static_cast<std::size_t>(i % 40), '.') + "\n");
        }
      });
    }
  }
  std::istringstream in(test_support::read_file(warnings));
  std::vector<int> next(threads, 0);
  std::string line;
  while (std::getline(in, line)) {
    int t = -1;
    int i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d", &t, &i), 2) << line;
    // Stops the test before t is used as an index into next.
    ASSERT_TRUE(t >= 0 && t < threads) << line;
    // Rebuilds the line from the number due next for this writer, not from the one just read, so
    // lost, repeated or reordered lines are noticed.
    EXPECT_EQ(line, "writer " + std::to_string(t) + " line " +
                        std::to_string(next[static_cast<std::size_t>(t)]) +
                        std::string(static_cast<std::size_t>(i % 40), '.'));
    // Continues from the number read, so one gap is not reported again for each line after it.
    next[static_cast<std::size_t>(t)] = i + 1;
  }
  // A writer whose last line was 99 ends at 100, so this also catches lines missing at the end.
  EXPECT_EQ(next, std::vector<int>(threads, lines));
}

// The scratch moves under the test's own directory, without its leading dot; a second one of
// the same name (a retry) gets a suffix. Without an outputs directory nothing moves.
TEST(DriverFiles, KeepsAFailedScratchUnderTheOutputs) {
  const DriverFilesFixture fixture("driver_files_keep");
  const fs::path outputs = fixture.dir() / "outputs";
  auto make_scratch = [&](const fs::path& path) {
    fs::create_directories(path / "home");
    std::ofstream(path / "home" / "settings.json", std::ios::binary) << "{}";
  };
  const fs::path scratch = fixture.dir() / ".tmpAbC123";

  // Without an outputs directory the call returns nothing and leaves the scratch in place for the
  // caller to remove.
  make_scratch(scratch);
  EXPECT_EQ(keep_in_undeclared_outputs(scratch, "a::test"), std::nullopt);
  EXPECT_TRUE(fs::exists(scratch));

  set_driver_files({std::nullopt, std::nullopt, outputs});
  EXPECT_EQ(keep_in_undeclared_outputs(scratch, "a::test"), outputs / "a__test" / "tmpAbC123");
  make_scratch(scratch);
  // The first name is taken by the earlier move, so the second attempt adds "-2". The scratch must
  // be gone afterwards, as it is moved and not copied.
  EXPECT_EQ(keep_in_undeclared_outputs(scratch, "a::test"), outputs / "a__test" / "tmpAbC123-2");
  EXPECT_FALSE(fs::exists(scratch));
  // Reads both copies to show that the second move neither replaced nor merged into the first.
  for (const char* kept : {"tmpAbC123", "tmpAbC123-2"}) {
    EXPECT_EQ(test_support::read_file(outputs / "a__test" / kept / "home" / "settings.json"), "{}");
  }
}

}  // namespace
}  // namespace runner
