#pragma once

// The rows of the kit's table of tool ends (tool_test.cpp) that only one platform has, from
// tool_posix_test.cpp or tool_win32_test.cpp.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolcheck/result.hpp"
#include "toolcheck/tool.hpp"
#include "toolcheck/tool_end.hpp"

namespace toolcheck {

struct EndRow {
  const char* name;
  std::function<Result()> run;
  ToolEnd end;
  // The headline's words after "expected success, ", and the message's line on the end.
  std::string got;
  std::string end_line;
};

std::vector<EndRow> platform_end_rows();

// A helper program built beside the test program.
Tool helper(std::string_view name);

}  // namespace toolcheck
