#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace runner {

// What a running test may know of its run besides its own settings: the scratch base, the
// directory under which the tests make their scratch directories (TEST_TMPDIR, else the
// system's temporary directory), settled by the plan.
//
// Set once by the runner's entry after the plan is settled and before any worker starts; read
// only afterwards, so readers on the workers need no lock (starting a thread orders the write
// before every read on it). A unit test's fixture may set it while no test body runs.
void set_scratch_base(std::filesystem::path base);

// The run's scratch base; empty when nothing has set it (a program that is not a run).
const std::filesystem::path& scratch_base();

// The files and the directory a build system running the program as its test reads besides the
// reports; each absent when its variable is unset or empty. Written through driver_files.hpp.
struct DriverFiles {
  // TEST_WARNINGS_OUTPUT_FILE: time-limit warnings and the hang notice, appended.
  std::optional<std::filesystem::path> warnings_file;
  // TEST_INFRASTRUCTURE_FAILURE_FILE: what failed around the tests rather than in them (a tool
  // that cannot be found, a scratch directory that cannot be made).
  std::optional<std::filesystem::path> infrastructure_failure_file;
  // TEST_UNDECLARED_OUTPUTS_DIR: where a failed test's scratch directory is kept.
  std::optional<std::filesystem::path> undeclared_outputs_dir;

  friend bool operator==(const DriverFiles&, const DriverFiles&) = default;
};

// Set and read like the scratch base: once by the runner's entry before any worker starts.
void set_driver_files(DriverFiles files);

// The run's driver files; all absent when nothing has set them.
const DriverFiles& driver_files();

// What the tool-checking kit does differently in this run, settled by the plan.
struct ToolCheckSettings {
  // TOOLCHECK_UPDATE_GOLDEN: golden checks write the text they are given instead of comparing.
  bool update_golden = false;
  // TOOLCHECK_KEEP_SCRATCH: a scratch directory whose test fails stays behind for inspection.
  bool keep_failed_scratch = false;
  // TOOLCHECK_TIME_LIMIT: the time limit of every tool run that sets none of its own; none when
  // unset.
  std::optional<std::chrono::milliseconds> time_limit;

  friend bool operator==(const ToolCheckSettings&, const ToolCheckSettings&) = default;
};

// Set and read like the scratch base: once, before any worker starts. Both off until set.
void set_tool_check_settings(ToolCheckSettings settings);
const ToolCheckSettings& tool_check_settings();

// How the kit's golden checks find and update their files, beyond ToolCheckSettings'
// update_golden; settled by the plan.
struct GoldenSettings {
  // TOOLCHECK_UPDATE_GOLDEN=review: an update writes <golden>.new beside each golden file that
  // differs, for a reviewer, and fails the check.
  bool review = false;
  // CI set: a continuous integration run, where no golden update takes effect.
  bool ci = false;
  // TOOLCHECK_SOURCE_DIR: the directory a test's relative source path (std::source_location)
  // starts from; golden files named relative to a test are found there.
  std::optional<std::filesystem::path> source_dir;

  friend bool operator==(const GoldenSettings&, const GoldenSettings&) = default;
};

// Set and read like the scratch base: once, before any worker starts. All off until set.
void set_golden_settings(GoldenSettings settings);
const GoldenSettings& golden_settings();

}  // namespace runner
