#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

namespace runner {

// How abort reports show the stack (TEST_BACKTRACE): not at all; from the aborting code's own
// frames down to the test's body; or every frame.
enum class BacktraceStyle { Off, Short, Full };

// A worker's stack when TEST_MIN_STACK does not say otherwise.
inline constexpr std::size_t default_stack_size = std::size_t{2} * 1024 * 1024;

// The files and the directory a build system running the program as its test reads besides the
// reports; each absent when its variable is unset or empty.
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

// What the tool-checking kit does differently in this run.
struct ToolCheckSettings {
  // TOOLCHECK_UPDATE_GOLDEN: golden checks write the text they are given instead of comparing.
  bool update_golden = false;
  // TOOLCHECK_KEEP_SCRATCH: a scratch directory whose test fails stays behind for inspection.
  bool keep_failed_scratch = false;

  friend bool operator==(const ToolCheckSettings&, const ToolCheckSettings&) = default;
};

}  // namespace runner
