#pragma once

#include <filesystem>
#include <source_location>
#include <string_view>

#include "toolcheck/line_ends.hpp"
#include "toolcheck/redaction.hpp"

namespace toolcheck {

// Expects `actual`, after `redactions`, to equal the whole file at `golden`, and aborts the
// running test otherwise with a line diff ("- golden, + actual"). CR LF reads as LF on both
// sides unless `line_ends` is Exact, so one golden file serves the POSIX and the Windows build.
// A relative `golden` is found beside the calling test's source file (see golden_path in
// golden_compare.hpp; the package's CMake tells the program where its sources are).
//
// The update modes, from TOOLCHECK_UPDATE_GOLDEN in the run's environment:
//   1 (any value but "", "0", "review"): writes the redacted text to `golden` instead, making
//     missing parent directories, and passes; a file that cannot be written aborts.
//   review: when the text differs (or the file is missing), writes it to `golden` with ".new"
//     added to its name and fails, naming that file: review it, then rename it over the golden.
// When CI is set neither takes effect: the file is compared, and a failure says why it was
// not updated. A missing golden file outside the update modes aborts, naming the variable.
// Written text has LF line ends, unless `line_ends` is Exact.
void expect_golden(std::string_view actual, const std::filesystem::path& golden,
                   const Redactions& redactions = {},
                   std::source_location where = std::source_location::current());
void expect_golden(std::string_view actual, const std::filesystem::path& golden,
                   const Redactions& redactions, LineEnds line_ends,
                   std::source_location where = std::source_location::current());

}  // namespace toolcheck
