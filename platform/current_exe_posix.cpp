#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/current_exe.hpp"

namespace platform {

std::optional<std::filesystem::path> current_exe() {
  // Read once: the tool lookup asks at every check, and reading the link costs a walk of the
  // kernel's path names each time.
  static const std::optional<std::filesystem::path> path = [] {
    std::error_code error;
    auto target = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::nullopt : std::optional<std::filesystem::path>(std::move(target));
  }();
  return path;
}

}  // namespace platform
