#pragma once

#include <filesystem>
#include <optional>

#include "runner/core/run_settings.hpp"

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

// The driver files, published to the tests (written through driver_files.hpp). Set and read
// like the scratch base: once by the runner's entry before any worker starts.
void set_driver_files(DriverFiles files);

// The run's driver files; all absent when nothing has set them.
const DriverFiles& driver_files();

// What the tool-checking kit reads of the run, settled by the plan. Set and read like the
// scratch base: once, before any worker starts. Both off until set.
void set_tool_check_settings(ToolCheckSettings settings);
const ToolCheckSettings& tool_check_settings();

// How the kit's golden checks find and update their files, settled by the plan. Set and read
// like the scratch base: once, before any worker starts. All off until set.
void set_golden_settings(GoldenSettings settings);
const GoldenSettings& golden_settings();

}  // namespace runner
