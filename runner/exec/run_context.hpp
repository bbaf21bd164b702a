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

}  // namespace runner
