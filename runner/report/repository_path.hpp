#pragma once

#include <string>
#include <string_view>

namespace runner {

// A test's source path as CI tools match it against the repository: the path as the compiler
// recorded it (project-relative), with '/' between its parts on every platform.
std::string repository_path(std::string_view recorded);

}  // namespace runner
