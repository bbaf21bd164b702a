#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "runner/core/test_descriptor.hpp"
#include "runner/core/timing_settings.hpp"

// Writing the run's driver files (DriverFiles, runner/core/run_settings.hpp). Every call is safe
// from any thread and does nothing when the run has no such file. A file that cannot be written is
// named once on standard error ("warning: cannot write ..."), and the run goes on unchanged: these
// files tell a build system more, they never decide a result.
namespace runner {

// Appends `lines` (whole lines, each ending in a line feed) to the warnings file in one write.
void append_warning(std::string_view lines);

// "warning: test <name> took 1.234 s, at or above its critical limit of 1.000 s\n" (its warn
// limit when below the critical one), or nothing when `exec_time` is below the warn limit.
std::optional<std::string> time_limit_warning(const TestDescriptor& test,
                                              std::chrono::nanoseconds exec_time,
                                              const TimingSettings& timing);

// "warning: test <name> has been running for over 60 seconds\n", the long-running notice.
std::string long_running_warning(const TestDescriptor& test);

// Names a failure around the tests rather than in them (a tool that cannot be found, a scratch
// directory that cannot be made): `component` and `description` as two lines in the
// infrastructure failure file, a line break inside either turned into a space. The test still
// fails by its own abort. Appended, so the first failure of a run is the file's first two lines.
void report_infrastructure_failure(std::string_view component, std::string_view description);

// `name` as one file name that is safe on every platform: ASCII letters, digits, '-', '_' and
// inner '.' kept, every other byte '_', a Windows device name ("nul", "com1.x") prefixed with
// '_', at most 100 bytes; never empty, "." or "..".
std::string safe_path_component(std::string_view name);

// Keeps `scratch`, a scratch directory of the failing test `test_name`, in the undeclared
// outputs directory: moved to <outputs>/<safe test name>/<scratch's name without leading dots>,
// with "-2", "-3", ... added when a scratch of an earlier attempt holds that name. Returns the
// new place; nothing when the run has no outputs directory or the move failed (the caller then
// removes the scratch as usual).
std::optional<std::filesystem::path> keep_in_undeclared_outputs(
    const std::filesystem::path& scratch, std::string_view test_name);

}  // namespace runner
