#include <windows.h>

#include "platform/atomic_file.hpp"

namespace platform {

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // MOVEFILE_REPLACE_EXISTING makes the rename replace the report of an earlier run; without
  // MOVEFILE_COPY_ALLOWED it stays a rename on one volume, never a copy a reader could see half
  // done.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    return {static_cast<int>(GetLastError()), std::system_category()};
  }
  return {};
}

}  // namespace platform
