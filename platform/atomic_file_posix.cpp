#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/atomic_file.hpp"

namespace platform {

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return {errno, std::system_category()};
  }
  return {};
}

}  // namespace platform
