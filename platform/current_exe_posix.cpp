/*
 * Asks the kernel for the running program's path through the Linux /proc/self/exe link, without
 * throwing.
 */
#include <filesystem>
#include <system_error>

#include "platform/current_exe.hpp"

namespace platform {

std::optional<std::filesystem::path> current_exe() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::nullopt;
  }
  return path;
}

}  // namespace platform
