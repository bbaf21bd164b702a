#include "runner/cli/runner_main.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/args.hpp"
#include "platform/console.hpp"
#include "platform/crash_watch.hpp"
#include "platform/env.hpp"
#include "platform/exit_cleanup.hpp"
#include "platform/fs.hpp"
#include "platform/host_name.hpp"
#include "platform/os_string.hpp"
#include "platform/process_end.hpp"
#include "platform/processor_count.hpp"
#include "platform/std_streams.hpp"
#include "platform/stop_request_watch.hpp"
#include "platform/thread.hpp"
#include "runner/cli/list_tests.hpp"
#include "runner/cli/listing_output.hpp"
#include "runner/cli/run_tests.hpp"
#include "runner/cli/select_tests.hpp"
#include "runner/cli/test_history.hpp"
#include "runner/core/io_error.hpp"
#include "runner/exec/abort_report.hpp"
#include "runner/exec/capture.hpp"
#include "runner/exec/run_context.hpp"
#include "runner/exec/test_registry.hpp"
#include "runner/exec/thread_name.hpp"
#include "runner/plan/parse_command_line.hpp"
#include "runner/plan/run_plan.hpp"
#include "runner/report/annotating_reporter.hpp"
#include "runner/report/fan_out_reporter.hpp"
#include "runner/report/json_reporter.hpp"
#include "runner/report/junit_reporter.hpp"
#include "runner/report/pretty_reporter.hpp"
#include "runner/report/report_sink.hpp"
#include "runner/report/slowest_reporter.hpp"
#include "runner/report/terse_reporter.hpp"
#include "terminal/stdout_console.hpp"

namespace runner {
namespace {

void write_out(std::string_view text) { static_cast<void>(platform::write_stdout(text)); }
void write_err(std::string_view text) { static_cast<void>(platform::write_stderr(text)); }

// One line on standard error, then the end with status 101.
[[noreturn]] void fail_with(const std::string& line) {
  write_err(line + "\n");
  platform::end_process(101);
}

std::string report_file_error(const std::filesystem::path& path, const std::error_code& error) {
  return "error: cannot write the report file " + platform::os_string_of(path) + ": " +
         describe_io_error(error);
}

// The console report, joined by the report files of the plan when there are any; `sinks` gets
// each of their files, for their failures at the end. A report file that cannot be created ends
// the process before anything runs.
std::unique_ptr<Reporter> with_report_files(std::unique_ptr<Reporter> console,
                                            const std::vector<ReportFile>& files, bool show_output,
                                            std::vector<const ReportSink*>& sinks) {
  if (files.empty()) {
    return console;
  }
  std::vector<FileReport> file_reports;
  for (const ReportFile& file : files) {
    auto created = ReportSink::create(file.path);
    if (const auto* error = std::get_if<std::error_code>(&created)) {
      if (*error == std::errc::is_a_directory) {
        fail_with("error: the report file " + platform::os_string_of(file.path) +
                  " is a directory");
      }
      fail_with(report_file_error(file.path, *error));
    }
    FileReport report{std::move(std::get<std::unique_ptr<ReportSink>>(created)), nullptr};
    if (file.format == ReportFormat::Json) {
      report.report = std::make_unique<JsonReporter>(report.sink->writer(), show_output, true);
    } else {
      report.report = std::make_unique<JunitReporter>(
          report.sink->writer(),
          JunitFileFacts{platform::host_name(), std::chrono::system_clock::now,
                         std::chrono::steady_clock::now});
    }
    sinks.push_back(report.sink.get());
    file_reports.push_back(std::move(report));
  }
  return std::make_unique<FanOutReporter>(std::move(console), std::move(file_reports));
}

// The console report with a CI runner's annotation for each failing test. The runner reads them
// from standard output, where the pretty report ends each result's line and the terse one only
// its last line (so they follow its end). A machine-readable report on standard output must
// stay whole: beside JSON or JUnit they go to standard error, which the runner reads too.
std::unique_ptr<Reporter> with_annotations(std::unique_ptr<Reporter> console, ReportFormat format) {
  switch (format) {
    case ReportFormat::Pretty:
      break;
    case ReportFormat::Terse:
      return std::make_unique<AnnotatingReporter>(
          std::move(console), [](std::string_view text) { return platform::write_stdout(text); },
          AnnotationTiming::AtTheEnd);
    case ReportFormat::Json:
    case ReportFormat::Junit:
      // Ignored, as every other line on standard error: the report goes on without them.
      return std::make_unique<AnnotatingReporter>(
          std::move(console),
          [](std::string_view text) {
            write_err(text);
            return std::error_code{};
          },
          AnnotationTiming::AtEachFailure);
  }
  return std::make_unique<AnnotatingReporter>(
      std::move(console), [](std::string_view text) { return platform::write_stdout(text); },
      AnnotationTiming::AtEachFailure);
}

// A line on standard error for each report file that failed during the run (a write, the
// rename at its end); true when there was one.
bool report_files_failed(const std::vector<const ReportSink*>& sinks) {
  bool failed = false;
  for (const ReportSink* sink : sinks) {
    if (const std::error_code error = sink->failure()) {
      write_err(report_file_error(sink->path(), error) + "\n");
      failed = true;
    }
  }
  return failed;
}

// "<what> while running: a, b", or "<what><idle>" when no test runs; one line.
std::string line_naming_running(std::string what, std::string_view idle,
                                std::span<const std::string_view> running) {
  if (running.empty()) {
    return what.append(idle).append("\n");
  }
  what += " while running: ";
  for (std::size_t i = 0; i < running.size(); ++i) {
    what.append(i == 0 ? "" : ", ").append(running[i]);
  }
  return what + "\n";
}

// "interrupted by SIGINT while running: a, b", or "...; no test was running".
std::string interrupted_line(const StoppedRun& stopped) {
  std::vector<std::string_view> names;
  for (const TestDescriptor& test : stopped.running) {
    names.push_back(test.name);
  }
  return line_naming_running(interrupted_by(stopped), "; no test was running", names);
}

// Ends the process after a stop request: the line, then the cleanups (every tool process ended,
// every scratch directory removed) and the end by the same signal. It runs on the main thread
// between report calls, so every report line written so far is whole.
[[noreturn]] void end_stopped(const StoppedRun& stopped) {
  write_err(interrupted_line(stopped));
  platform::end_by_signal(platform::StopRequest{stopped.signal, stopped.signal_name});
}

// 0, unless a stop request came meanwhile: then the process ends as the signal would.
int zero_unless_stopped(const StopLatch& stop_latch) {
  if (const std::optional<platform::StopRequest> request = stop_latch.requested()) {
    end_stopped(stopped_run(*request));
  }
  return 0;
}

// Set while tests run: an exit() or quick_exit() then comes from a test (or something it
// called), and the run it cuts short must not read as a pass.
std::atomic<bool> exit_is_premature{false};

// "the process exited while running: a, b", or "...during the run; no test was running".
std::string premature_exit_line(std::span<const std::string_view> running) {
  return line_naming_running("the process exited", " during the run; no test was running", running);
}

extern "C" void on_premature_exit() {
  if (!exit_is_premature.exchange(false)) {
    return;
  }
  std::array<std::string_view, 256> names;
  std::string_view exiting;
  const std::size_t count =
      platform::running_test_names(names, platform::current_thread_key(), exiting);
  write_err(premature_exit_line(std::span(names.data(), std::min(count, names.size()))));
  // Cleanups, then 101 at once: the other tests may still run, and the premature-exit file
  // stays for the build system to find.
  platform::end_process(101);
}

// Covers the run from here on. `_exit` and `_Exit` pass no handler: only the premature-exit
// file tells of them.
void watch_for_premature_exit() { platform::call_at_exit(on_premature_exit); }

}  // namespace

std::unique_ptr<Reporter> make_reporter(
    ReportFormat format, const RunSettings& run, bool listing, bool colour,
    const std::optional<terminal::TerminalDescription>& description) {
  const ReportWriter to_stdout = [](std::string_view text) { return platform::write_stdout(text); };
  if (listing) {
    return make_listing_reporter(format, to_stdout);
  }
  const bool multi_threaded = run.workers > 1;
  switch (format) {
    case ReportFormat::Terse:
      return std::make_unique<TerseReporter>(terminal::make_stdout_console(colour, description),
                                             colour, multi_threaded, run.show_output);
    case ReportFormat::Json:
      return std::make_unique<JsonReporter>(to_stdout, run.show_output);
    case ReportFormat::Junit:
      return std::make_unique<JunitReporter>(to_stdout, run.show_output);
    case ReportFormat::Pretty:
      break;
  }
  return std::make_unique<PrettyReporter>(terminal::make_stdout_console(colour, description),
                                          colour, multi_threaded, run.timing, run.show_output);
}

std::unique_ptr<Reporter> make_listing_reporter(ReportFormat format, ReportWriter out) {
  switch (format) {
    case ReportFormat::Terse:
      return std::make_unique<TerseReporter>(terminal::make_plain_console(std::move(out)), false,
                                             false, false);
    case ReportFormat::Json:
      return std::make_unique<JsonReporter>(std::move(out), false);
    case ReportFormat::Junit:
    case ReportFormat::Pretty:
      break;
  }
  return std::make_unique<PrettyReporter>(terminal::make_plain_console(std::move(out)), false,
                                          false, std::nullopt, false);
}

int runner_main(TestCatalogue catalogue, int argc, char** argv) {
  // Stop and crash handling come first, so a signal in the first milliseconds (before a report
  // file or a tool exists) is handled too. A stop request ends every tool and removes every
  // scratch tree at once, on the watch's thread: the main thread may be blocked in a report
  // write to a reader that does not read. That thread starts with the run; a listing or the
  // help, with nothing to stop, looks for a request only before it ends. Both live until the
  // process ends.
  StopLatch stop_latch;
  platform::StopRequestWatch stop_request_watch([&stop_latch](platform::StopRequest request) {
    if (stop_latch.request(request)) {
      // The report files stay: the main thread still writes their end and puts them in place.
      platform::run_stop_cleanups();
    }
  });
  const platform::CrashWatch crash_watch;
  watch_for_premature_exit();
  set_thread_name("main");
  // Every setting comes from this one reading of the environment; nothing later reads it.
  const platform::EnvSnapshot environment = platform::EnvSnapshot::take();
  const platform::EnvReader env = environment.reader();
  set_backtrace_style(backtrace_style(environment));
  if (std::optional<RunnerAbort> stop = check_unique_names(catalogue)) {
    abort_runner(*stop);
  }
  auto arguments = platform::process_arguments(argc, argv);
  if (auto* invalid = std::get_if<platform::InvalidArgument>(&arguments)) {
    abort_runner({"argument " + std::to_string(invalid->index) + " is not valid Unicode"});
  }
  const ParseOutcome parsed =
      parse_command_line(std::get<std::vector<std::string>>(arguments), env, write_out, write_err);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    fail_with("error: " + usage->message);
  }
  if (std::holds_alternative<HelpShown>(parsed)) {
    stop_request_watch.run_pending();
    return zero_unless_stopped(stop_latch);
  }
  if (const auto* stop = std::get_if<RunnerAbort>(&parsed)) {
    abort_runner(*stop);
  }
  auto tagged = with_tag_selection(with_protocol_filter(std::get<RunnerOptions>(parsed), env), env);
  if (const auto* error = std::get_if<PlanError>(&tagged)) {
    fail_with("error: " + error->message);
  }
  const RunnerOptions options = std::get<RunnerOptions>(std::move(tagged));

  if (options.list) {
    // TEST_LIST_FORMAT=cmake: the listing runner_discover_tests reads, written at once.
    if (const std::optional<std::string> format = env("TEST_LIST_FORMAT");
        format && !format->empty()) {
      if (*format != "cmake") {
        fail_with("error: TEST_LIST_FORMAT must be `cmake` or empty, not `" + *format + "`");
      }
      if (std::error_code error = platform::write_stdout(cmake_listing(catalogue, options))) {
        fail_with("error: io error when listing tests: " + describe_io_error(error));
      }
      stop_request_watch.run_pending();
      return zero_unless_stopped(stop_latch);
    }
    // Gathered and written in large pieces: a listing runs no test, so no line needs to be on
    // the console before the next. What was listed goes out before an error line, as it would
    // have line by line; the first error (the standard output's or the log file's) is named.
    ListingOutput out([](std::string_view text) { return platform::write_stdout(text); });
    std::error_code error =
        list_tests(catalogue, options, *make_listing_reporter(options.format, out.writer()));
    if (const std::error_code flushed = out.flush(); !error) {
      error = flushed;
    }
    if (error) {
      fail_with("error: io error when listing tests: " + describe_io_error(error));
    }
    stop_request_watch.run_pending();
    return zero_unless_stopped(stop_latch);
  }

  // The plan is settled before the report exists, so a bad TEST_THREADS stops the runner
  // before anything is printed.
  const PlanInputs inputs{env, platform::system_temp_directory(environment),
                          std::chrono::system_clock::now, platform::processor_count(),
                          platform::stdout_is_interactive_console()};
  auto planned = plan_run(options, inputs);
  if (const auto* stop = std::get_if<RunnerAbort>(&planned)) {
    abort_runner(*stop);
  }
  if (const auto* error = std::get_if<PlanError>(&planned)) {
    fail_with("error: " + error->message);
  }
  const RunPlan& plan = std::get<RunPlan>(planned);
  stop_request_watch.start_watching();
  if (const std::optional<PlanError> error =
          empty_selection_error(catalogue, plan.selection, plan)) {
    fail_with("error: " + error->message);
  }
  std::vector<const ReportSink*> report_sinks;
  std::unique_ptr<Reporter> console =
      make_reporter(plan.format, plan.run, false, plan.colour, plan.terminal);
  if (plan.annotations) {
    console = with_annotations(std::move(console), plan.format);
  }
  // A JUnit document on standard output has no place for them.
  if (plan.slowest > 0 && plan.format != ReportFormat::Junit) {
    console = std::make_unique<SlowestReporter>(
        std::move(console), [](std::string_view text) { return platform::write_stdout(text); },
        plan.slowest, plan.format == ReportFormat::Json ? SlowestForm::Json : SlowestForm::Text,
        std::chrono::steady_clock::now);
  }
  std::unique_ptr<Reporter> reporter =
      with_report_files(std::move(console), plan.report_files, plan.run.show_output, report_sinks);
  // TEST_HISTORY_FILE: last run's results order this one, and this run's are kept for the next.
  // A file that does not read costs a warning, never the run.
  std::optional<TestHistory> history;
  if (plan.history_file) {
    auto read = read_test_history(*plan.history_file);
    if (const auto* reason = std::get_if<std::string>(&read)) {
      write_err("warning: the history file " + platform::os_string_of(*plan.history_file) +
                " is not used: " + *reason + "\n");
    } else {
      history = std::get<std::optional<TestHistory>>(std::move(read));
    }
    reporter = std::make_unique<HistoryReporter>(std::move(reporter), *plan.history_file,
                                                 history.value_or(TestHistory{}), write_err,
                                                 std::chrono::steady_clock::now);
  }
  if (plan.shard_status_file) {
    if (std::error_code error = platform::touch_file(*plan.shard_status_file)) {
      fail_with("error: cannot touch the shard status file " +
                platform::os_string_of(*plan.shard_status_file) + ": " + describe_io_error(error));
    }
  }
  if (plan.premature_exit_file) {
    if (std::error_code error = platform::touch_file(*plan.premature_exit_file)) {
      fail_with("error: cannot create the premature exit file " +
                platform::os_string_of(*plan.premature_exit_file) + ": " +
                describe_io_error(error));
    }
  }
  install_capturing_streams();
  set_scratch_base(plan.scratch_base);
  set_driver_files(plan.driver_files);
  set_tool_check_settings(plan.tool_check);
  set_golden_settings(plan.golden);
  exit_is_premature.store(true);
  const auto ended = run_tests(catalogue, plan, *reporter, std::chrono::seconds(60), &stop_latch,
                               history ? &*history : nullptr, write_err);
  exit_is_premature.store(false);
  if (const auto* error = std::get_if<std::error_code>(&ended)) {
    fail_with("error: io error when running tests: " + describe_io_error(*error));
  }
  if (const auto* stop = std::get_if<RunnerAbort>(&ended)) {
    abort_runner(*stop);
  }
  const RunEnd& end = std::get<RunEnd>(ended);
  if (end.stopped) {
    static_cast<void>(report_files_failed(report_sinks));
    end_stopped(*end.stopped);
  }
  // The run reached its end, failures or not: only a crash, a kill or a stop of the runner
  // leaves the file for the build system to find.
  if (plan.premature_exit_file) {
    static_cast<void>(platform::remove_file(*plan.premature_exit_file));
  }
  const bool files_failed = report_files_failed(report_sinks);
  if (!end.succeeded || end.stopped_by_fail_fast || files_failed) {
    // Abandoned tests may still run: end without waiting for them or destroying what they use.
    platform::end_process(101);
  }
  return 0;
}

}  // namespace runner
