#include "runner/report/report_sink.hpp"

#include <gtest/gtest.h>

#include <filesystem>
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

// A JSON report into `path` whose writes fail from the `failing_write`-th on, as on a full disk.
FileReport json_failing_at(const fs::path& path, int failing_write) {
  auto created = ReportSink::create(path);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ReportSink>>(created));
  FileReport file{std::move(std::get<std::unique_ptr<ReportSink>>(created)), nullptr};
  file.report = std::make_unique<JsonReporter>(
      [write = file.sink->writer(), failing_write, count = 0](std::string_view text) mutable {
        if (++count >= failing_write) {
          return std::make_error_code(std::errc::no_space_on_device);
        }
        return write(text);
      },
      false, true);
  return file;
}

// The console's place in the fan-out: a JSON report into `text`.
std::unique_ptr<Reporter> console_into(std::string& text) {
  return std::make_unique<JsonReporter>(
      [&text](std::string_view piece) {
        text += piece;
        return std::error_code();
      },
      false);
}

// One file that fails must not end the run's report, nor keep the other file from its place.
TEST(ReportSink, AFailedFileKeepsItsErrorAndLeavesTheOthersBe) {
  const fs::path dir = fs::temp_directory_path() /
                       ("report_sink_test_" + std::to_string(platform::current_process_id()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Row {
    const char* name;
    int failing_write;
  };
  for (const Row row : {Row{"at the start", 1}, Row{"at the end", 2}}) {
    SCOPED_TRACE(row.name);
    std::vector<FileReport> files;
    files.push_back(json_failing_at(dir / "bad.jsonl", row.failing_write));
    files.push_back(json_failing_at(dir / "good.jsonl", 1000));
    const ReportSink& bad_view = *files[0].sink;
    const ReportSink& good_view = *files[1].sink;
    std::string console_text;
    FanOutReporter fan_out(console_into(console_text), std::move(files));
    EXPECT_FALSE(fan_out.run_started(0, std::nullopt));
    EXPECT_FALSE(fan_out.run_finished(RunSummary{}));

    EXPECT_EQ(bad_view.failure(), std::errc::no_space_on_device);
    EXPECT_EQ(bad_view.path(), dir / "bad.jsonl");
    EXPECT_FALSE(good_view.failure());
    EXPECT_NE(read_file(dir / "good.jsonl").find("\"event\": \"started\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "bad.jsonl"));
    EXPECT_NE(console_text.find("\"event\": \"started\""), std::string::npos);
    // Nothing but the good file: no temporary file of either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
  fs::remove_all(dir);
}

// A stopped run still puts each file in place, ended: the tests still running fail as
// interrupted. The console report writes nothing more.
TEST(ReportSink, AStoppedRunCommitsItsFilesWhole) {
  const fs::path dir = fs::temp_directory_path() /
                       ("report_sink_stop_" + std::to_string(platform::current_process_id()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string console_text;
  {
    std::vector<FileReport> files;
    files.push_back(json_failing_at(dir / "report.jsonl", 1000));
    FanOutReporter fan_out(console_into(console_text), std::move(files));
    TestDescriptor running;
    running.name = "hangs";
    EXPECT_FALSE(fan_out.run_started(1, std::nullopt));
    EXPECT_FALSE(fan_out.test_started(running));
    RunSummary summary;
    summary.total = 1;
    EXPECT_FALSE(fan_out.run_stopped(summary, StoppedRun{15, "SIGTERM", {running}}));
  }
  EXPECT_EQ(read_file(dir / "report.jsonl"),
            R"({ "type": "suite", "event": "started", "test_count": 1 }
{ "type": "test", "event": "started", "name": "hangs" }
{ "type": "test", "name": "hangs", "event": "failed", "message": "interrupted by SIGTERM" }
{ "type": "suite", "event": "failed", "passed": 0, "failed": 1, "ignored": 0, "measured": 0, "filtered_out": 0 }
)");
  EXPECT_EQ(console_text, R"({ "type": "suite", "event": "started", "test_count": 1 }
{ "type": "test", "event": "started", "name": "hangs" }
)");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace runner
