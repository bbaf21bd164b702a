#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace toolcheck {

// The golden check without its abort: compares `redacted` with the whole file at `golden`, or in
// update mode writes it there. Returns nothing when it passes, else the failure's text: a first
// line naming `subject` (what was compared: "stdout"), the file and what went wrong, then the
// line diff when there is one.
std::optional<std::string> golden_mismatch(std::string_view subject, std::string_view redacted,
                                           const std::filesystem::path& golden);

}  // namespace toolcheck
