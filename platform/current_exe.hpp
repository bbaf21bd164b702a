#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// The absolute path of the running executable, as the first call found it (the executable's
// own path, which a rename while it runs does not change); nothing when the OS cannot tell.
std::optional<std::filesystem::path> current_exe();

}  // namespace platform
