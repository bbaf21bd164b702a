#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolcheck/case_file.hpp"

namespace toolcheck {

// Runs `one`, a case of the file `file` (shown in messages as `shown_file`), as the running test:
// in a scratch directory of its own that is its tools' working directory and home, each tool with
// the clean environment (Tool::clean_env) and what the case's %env lines set. Each tool is found
// as toolcheck::tool() finds it (TOOL_BIN_EXE_<name>, else the path `tools` gives the name, else
// beside the test program). Its
// standard output and standard error, with the scratch's path as [SCRATCH], must match the
// step's lines, and its exit status the step's; CR LF reads as LF.
//
// A step that does not hold, or an error in the case's text, aborts the test with the abort
// report at `shown_file`:<the step's line>. A %skip line that applies ends it as skipped. With
// TOOLCHECK_UPDATE_GOLDEN on, a run step that does not hold rewrites its expected lines in
// `file` instead (update_case_step), and the case goes on.
using CaseTools = std::vector<std::pair<std::string, std::filesystem::path>>;
void run_case(const Case& one, const std::filesystem::path& file, std::string_view shown_file,
              const CaseTools& tools = {});

}  // namespace toolcheck
