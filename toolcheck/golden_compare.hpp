#pragma once

#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "toolcheck/line_ends.hpp"

namespace toolcheck {

// What a golden check does in this run (runner::tool_check_settings): compare; overwrite the
// golden file (TOOLCHECK_UPDATE_GOLDEN=1); or write <golden>.new and fail (=review). Compare
// whenever CI is set.
enum class GoldenMode { Compare, Overwrite, Review };
GoldenMode golden_mode();

// The hint a failing comparison ends its first line with, after "; " (or in parentheses):
// which setting writes or rewrites the file, or that CI keeps the update from taking effect.
std::string golden_hint(bool missing);

// Where the golden file a test names is: `golden` when absolute; else `golden` beside the
// source file of `where`: that file's directory when its path is absolute. A relative source
// path (project-relative through a prefix map, or relative to the compiler's directory through
// a compiler cache's base directory) is taken under TOOLCHECK_SOURCE_DIR when the source file
// is there or not under the current directory, else under the current directory (where a build
// system runs the test in a copy of the source tree, as Bazel's runfiles are, or the compiler
// ran).
std::filesystem::path golden_path(const std::filesystem::path& golden, std::source_location where);

// The golden check without its abort: compares `redacted` with the whole file at `golden` (a
// resolved path), CR LF read as LF unless `line_ends` is Exact, or updates it as golden_mode()
// says (written with LF line ends, unless Exact). Returns nothing when it passes, else the
// failure's text: a first line naming `subject` (what was compared: "stdout"), the file and
// what went wrong, then the line diff when there is one.
std::optional<std::string> golden_mismatch(std::string_view subject, std::string_view redacted,
                                           const std::filesystem::path& golden,
                                           LineEnds line_ends = LineEnds::CrLfAsLf);

// The whole content of the regular file `path` (links followed); nothing when there is none or
// it cannot be read.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

// `path` with ".new" added to its file name: where the review mode writes.
std::filesystem::path review_path(const std::filesystem::path& path);

}  // namespace toolcheck
