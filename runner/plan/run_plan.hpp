#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/env.hpp"
#include "runner/core/run_settings.hpp"
#include "runner/core/runner_abort.hpp"
#include "runner/core/timing_settings.hpp"
#include "runner/plan/runner_options.hpp"
#include "runner/plan/shard.hpp"
#include "runner/plan/shuffle_seed.hpp"
#include "terminal/terminfo.hpp"

namespace runner {

// What a plan reads of the world besides the options; the runner's entry passes the process's
// own, tests pass tables and fixed values.
struct PlanInputs {
  // The run's environment snapshot (tests: a table).
  platform::EnvReader env;
  // The system's temporary directory, the scratch base when TEST_TMPDIR is unset or empty.
  std::filesystem::path system_temp;
  WallClock clock;
  std::size_t processors = 1;
  bool stdout_is_console = false;
  // Whether two report paths would write one file (links followed, the same file found).
  std::function<bool(const std::filesystem::path&, const std::filesystem::path&)> same_file =
      platform::names_same_file;
};

// A report written to a file beside the console report: the JUnit document (json: the JSON
// event stream), put in place whole when the run finishes.
struct ReportFile {
  ReportFormat format = ReportFormat::Junit;
  std::filesystem::path path;

  friend bool operator==(const ReportFile&, const ReportFile&) = default;
};

// An environment setting that contradicts itself or names no usable value (the shard
// variables, TEST_REPORT_FILE, TOOLCHECK_TIME_LIMIT). The runner's entry writes "error: " and
// `message` as one line to standard error and ends with status 101, before anything runs.
struct PlanError {
  std::string message;

  friend bool operator==(const PlanError&, const PlanError&) = default;
};

// TEST_REPEAT: the selection runs `rounds` times; with `until_fail`, no round follows one with a
// failure.
struct Repeat {
  std::size_t rounds = 1;
  bool until_fail = false;

  friend bool operator==(const Repeat&, const Repeat&) = default;
};

// Every setting of a run, settled before the report exists; running carries it out and reads
// nothing else of the environment.
struct RunPlan {
  // What to select: the command line's, a build system's test filter added
  // (with_protocol_filter) and TEST_TAGS.
  TestSelection selection;
  ReportFormat format = ReportFormat::Pretty;
  // --logfile: the result log.
  std::optional<std::filesystem::path> logfile;
  // Workers (--test-threads, TEST_THREADS, the processors), their stack (TEST_MIN_STACK),
  // capture, the time limits, fail fast, retries and --show-output.
  RunSettings run;
  std::optional<std::uint64_t> shuffle_seed;
  bool colour = false;
  // With colour: the terminal description the console writes colour through (TERM, or the
  // built-in MSYS one); absent without colour or without a description.
  std::optional<terminal::TerminalDescription> terminal;
  // Absent: the run is not sharded.
  std::optional<Shard> shard;
  // Touched before the tests run, telling the build system that sharding is understood.
  std::optional<std::filesystem::path> shard_status_file;
  // Created before the tests run and removed when the run ends normally, so a crash or a kill
  // leaves it behind for the build system to see.
  std::optional<std::filesystem::path> premature_exit_file;
  // XML_OUTPUT_FILE (JUnit) first, then TEST_REPORT_FILE.
  std::vector<ReportFile> report_files;
  // TEST_TIMEOUT: the seconds an outside runner gives the whole run before it kills it, for the
  // hang notice. Absent when unset, 0 or malformed: the variable belongs to that runner, so a
  // value we cannot read costs only the notice, never the run.
  std::optional<std::uint64_t> run_timeout_seconds;
  // TEST_FAIL_IF_NO_TESTS set to anything but "" or "0": a run whose filters select nothing is
  // a mistake (a renamed test a build system still asks for), not a pass.
  bool fail_if_no_tests = false;
  Repeat repeat;
  // TEST_SLOWEST: how many of the slowest tests the console report names after its summary; 0:
  // none.
  std::size_t slowest = 0;
  // TEST_HISTORY_FILE: where each test's last result and time are kept between runs; absent
  // when unset or empty.
  std::optional<std::filesystem::path> history_file;
  // TEST_RERUN_FAILED on (anything but "" or "0"), with a history file: only last run's failures.
  bool rerun_failed = false;
  // GITHUB_ACTIONS=true (a GitHub Actions job) unless TEST_ANNOTATIONS=0: each failing test
  // writes a workflow command that annotates its source line.
  bool annotations = false;
  // Where the tests make their scratch directories: TEST_TMPDIR when set and not empty (a build
  // system's private directory for the test), else the system's temporary directory.
  std::filesystem::path scratch_base;
  // A build system's warnings file, infrastructure failure file and undeclared outputs
  // directory (TEST_WARNINGS_OUTPUT_FILE, TEST_INFRASTRUCTURE_FAILURE_FILE,
  // TEST_UNDECLARED_OUTPUTS_DIR), each absent when unset or empty; published to the tests.
  DriverFiles driver_files;

  // What the tool-checking kit reads of the run: TOOLCHECK_UPDATE_GOLDEN and
  // TOOLCHECK_KEEP_SCRATCH, each on when set to anything but "" or "0".
  ToolCheckSettings tool_check;
  // How the kit's golden checks update and find their files: TOOLCHECK_UPDATE_GOLDEN=review,
  // CI (on as a switch is) and TOOLCHECK_SOURCE_DIR (when set and not empty).
  GoldenSettings golden;
};

// Settles a run: the worker limit (--test-threads, TEST_THREADS, the processors), the worker
// stack size (TEST_MIN_STACK), the shuffle seed (options or the clock), colour (--color, or an
// interactive console while capture is on and NO_COLOR is unset or empty) and the terminal
// description it goes through, capture, the time
// limits (read with the command line), the outside run timeout (TEST_TIMEOUT), the scratch base
// (TEST_TMPDIR), retries and repeats (TEST_RETRIES, TEST_REPEAT), the driver files, the
// tool-checking kit's settings and a build system's test protocol: fail fast, the shard, the
// status and premature-exit files and the report files. A malformed TEST_THREADS, then a clock
// before 1970 when a seed must be drawn, stops the runner; then inconsistent shard variables, a
// bad TEST_REPORT_FILE, both report variables naming one file, a TEST_RETRIES, TEST_REPEAT or
// TEST_SLOWEST that does not read, TEST_RERUN_FAILED without TEST_HISTORY_FILE, or a
// TOOLCHECK_TIME_LIMIT that is no positive number of seconds are a
// PlanError.
std::variant<RunPlan, RunnerAbort, PlanError> plan_run(const RunnerOptions& options,
                                                       const PlanInputs& inputs);

// `options` with a build system's test filter (TESTBRIDGE_TEST_ONLY, when set and not empty)
// added to `filters`, as if it were one more free argument: matched like the others (a substring,
// or the whole name with --exact), and a test runs when any filter matches it. Applies to
// listings and runs alike.
RunnerOptions with_protocol_filter(RunnerOptions options, const platform::EnvReader& env);

// `options` with the selection by tags of TEST_TAGS when it is set and not empty (listings and
// runs alike), or the PlanError of an expression that does not read.
std::variant<RunnerOptions, PlanError> with_tag_selection(RunnerOptions options,
                                                          const platform::EnvReader& env);

// How abort reports show the stack, from TEST_BACKTRACE: off when unset or "0", full for "full",
// short for any other value, one that is not valid Unicode included (its text reads as unset; the
// snapshot still knows it is set). Settled before the command line is read, since a stop while
// reading it already writes an abort report.
BacktraceStyle backtrace_style(const platform::EnvSnapshot& env);

}  // namespace runner
