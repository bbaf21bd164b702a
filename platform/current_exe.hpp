#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// The absolute path of the running executable; nothing when the OS cannot tell.
std::optional<std::filesystem::path> current_exe();

}  // namespace platform
