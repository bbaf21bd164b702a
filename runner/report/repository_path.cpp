/*
 * Turns each backslash of a recorded path into '/', leaving other characters alone.
 */
#include "runner/report/repository_path.hpp"

#include <algorithm>

namespace runner {

std::string repository_path(std::string_view recorded) {
  std::string path(recorded);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace runner
