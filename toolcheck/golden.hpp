#pragma once

#include <filesystem>
#include <source_location>
#include <string_view>

#include "toolcheck/redaction.hpp"

namespace toolcheck {

// Expects `actual`, after `redactions`, to equal the whole file at `golden` byte for byte, and
// aborts the running test otherwise with a line diff ("- golden, + actual"). In update mode
// (TOOLCHECK_UPDATE_GOLDEN=1 in the run's environment) it writes the redacted text to `golden`
// instead, making missing parent directories, and passes; a file that cannot be written aborts.
// A missing golden file outside update mode aborts, naming the variable. A relative `golden` is
// taken from the test's current directory, as any path is.
void expect_golden(std::string_view actual, const std::filesystem::path& golden,
                   const Redactions& redactions = {},
                   std::source_location where = std::source_location::current());

}  // namespace toolcheck
