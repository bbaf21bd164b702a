/*
 * Runs two file-backed JSON reports through one fan-out and checks that a write error in one stays
 * with that one. A report factory supplies a writer that begins to fail at a chosen write, and the
 * fan-out receives the same two run events for both files. Afterwards the test looks at each
 * report's stored error and at what is left in the directory.
 */
#include "runner/report/file_reporter.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "runner/report/fan_out_reporter.hpp"
#include "runner/report/json_reporter.hpp"
#include "testing/read_file.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;

using test_support::read_file;

// A JSON report whose writes into the file fail from the `failing_write`-th on, as on a full disk.
FileReporter::MakeReport json_failing_at(int failing_write) {
  return [failing_write](ReportWriter write) -> std::unique_ptr<Reporter> {
    // The counter belongs to the writer built here, so each report counts its own writes from
    // zero. From the failing write on, `write` is not called and that text never reaches the file.
    return std::make_unique<JsonReporter>(
        [write, failing_write, count = 0](std::string_view text) mutable {
          if (++count >= failing_write) {
            return std::make_error_code(std::errc::no_space_on_device);
          }
          return write(text);
        },
        false);
  };
}

// The expectation is not fatal, but std::get throws std::bad_variant_access on any other
// alternative, so a failed create ends here.
std::unique_ptr<FileReporter> created(const fs::path& path, const FileReporter::MakeReport& make) {
  auto report = FileReporter::create(path, make);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<FileReporter>>(report));
  return std::move(std::get<std::unique_ptr<FileReporter>>(report));
}

// One file that fails must not end the run's report, nor keep the other file from its place.
TEST(FileReporter, AFailedFileKeepsItsErrorAndLeavesTheOthersBe) {
  const fs::path dir = fs::temp_directory_path() /
                       ("file_reporter_test_" + std::to_string(platform::current_process_id()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Row {
    const char* name;
    int failing_write;
  };
  // run_started is write 1 and run_finished write 2, so the good file's limit of 1000 is never
  // reached.
  for (const Row row : {Row{"at the start", 1}, Row{"at the end", 2}}) {
    SCOPED_TRACE(row.name);
    auto good = created(dir / "good.jsonl", json_failing_at(1000));
    auto bad = created(dir / "bad.jsonl", json_failing_at(row.failing_write));
    // Moving the pointers into the fan-out leaves the objects in place, so these references hold
    // as long as it lives.
    const FileReporter& bad_view = *bad;
    const FileReporter& good_view = *good;
    std::vector<std::unique_ptr<Reporter>> reports;
    reports.push_back(std::move(bad));
    reports.push_back(std::move(good));
    FanOutReporter fan_out(std::move(reports));
    EXPECT_FALSE(fan_out.run_started(0, std::nullopt));
    EXPECT_FALSE(fan_out.run_finished(RunSummary{}));

    EXPECT_EQ(bad_view.failure(), std::errc::no_space_on_device);
    EXPECT_EQ(bad_view.path(), dir / "bad.jsonl");
    EXPECT_FALSE(good_view.failure());
    EXPECT_NE(read_file(dir / "good.jsonl").find("\"event\": \"started\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "bad.jsonl"));
    // Nothing but the good file: no temporary file of either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace runner
