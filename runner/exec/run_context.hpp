#pragma once

#include <filesystem>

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

// What the tool-checking kit does differently in this run, settled by the plan.
struct ToolCheckSettings {
  // TOOLCHECK_UPDATE_GOLDEN: golden checks write the text they are given instead of comparing.
  bool update_golden = false;
  // TOOLCHECK_KEEP_SCRATCH: a scratch directory whose test fails stays behind for inspection.
  bool keep_failed_scratch = false;

  friend bool operator==(const ToolCheckSettings&, const ToolCheckSettings&) = default;
};

// Set and read like the scratch base: once, before any worker starts. Both off until set.
void set_tool_check_settings(ToolCheckSettings settings);
const ToolCheckSettings& tool_check_settings();

}  // namespace runner
