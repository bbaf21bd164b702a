#pragma once

// Expectations on the files a tool wrote. Each aborts the running test at the caller's line
// when it does not hold, naming the path; paths are taken as given (a test usually names them
// under its Scratch: scratch.path() / "out.txt"). Golden files and trees are found and updated
// as expect_golden's are (golden.hpp): a relative golden path lies beside the test's source
// file, TOOLCHECK_UPDATE_GOLDEN=1 overwrites, =review writes "<golden>.new" and fails, CI
// keeps either from taking effect. Text is compared with CR LF read as LF unless `line_ends`
// is Exact, and golden comparisons redact with `redactions` first.

#include <filesystem>
#include <source_location>
#include <string_view>

#include "toolcheck/line_ends.hpp"
#include "toolcheck/redaction.hpp"

namespace toolcheck {

// Something (a file, a directory, a link) is at `path`.
void expect_exists(const std::filesystem::path& path,
                   std::source_location where = std::source_location::current());
// Nothing is at `path`, not even a dangling link.
void expect_absent(const std::filesystem::path& path,
                   std::source_location where = std::source_location::current());

// The regular file `path` holds `expected`; a failure shows a line diff (- expected, + actual).
void expect_file(const std::filesystem::path& path, std::string_view expected,
                 LineEnds line_ends = LineEnds::CrLfAsLf,
                 std::source_location where = std::source_location::current());

// The regular file `path`, redacted, equals the golden file `golden`.
void expect_file_golden(const std::filesystem::path& path, const std::filesystem::path& golden,
                        const Redactions& redactions = {}, LineEnds line_ends = LineEnds::CrLfAsLf,
                        std::source_location where = std::source_location::current());

// The directory tree at `dir` equals the golden tree at `golden`: the same names (directories
// and regular files, compared by their paths relative to the roots), each file's redacted
// content equal to its golden file, nothing missing and nothing extra. Anything else (a link, a
// device) in either tree is a difference. A failure lists every difference, sorted by path:
// "missing: a/b", "extra: c", "not a directory: d" and, for each file that differs, its line
// diff. The overwrite mode makes the golden tree the actual one, redacted (removing what it had
// extra); the review mode writes the whole actual tree, redacted, to "<golden>.new".
void expect_tree_golden(const std::filesystem::path& dir, const std::filesystem::path& golden,
                        const Redactions& redactions = {}, LineEnds line_ends = LineEnds::CrLfAsLf,
                        std::source_location where = std::source_location::current());

}  // namespace toolcheck
