/*
 * Golden checks run from expect_golden, which redacts the text, resolves the golden path and
 * aborts the test if golden_mismatch returns a failure text. golden_mismatch itself reports
 * through its return value, so a caller can add to the text before failing. The mode and the hints
 * come from the run's settings, read anew at each call, so those settings must be in place before
 * a check runs.
 */
#include "toolcheck/golden.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/fs.hpp"
#include "platform/os_error.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/run_context.hpp"
#include "runner/exec/test_abort.hpp"
#include "toolcheck/golden_compare.hpp"
#include "toolcheck/line_diff.hpp"

namespace toolcheck {
namespace {

// Returns the first error met: when the directories cannot be made, the write is not tried.
// Directories that already exist are no error, and a bare file name has no parent to make.
std::error_code write_with_parents(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code error;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), error);
  }
  if (!error) {
    error = platform::write_file(path, bytes);
  }
  return error;
}

}  // namespace

GoldenMode golden_mode() {
  // CI wins over a requested update, and the review setting counts only when an update is
  // requested.
  if (!runner::tool_check_settings().update_golden || runner::golden_settings().ci) {
    return GoldenMode::Compare;
  }
  return runner::golden_settings().review ? GoldenMode::Review : GoldenMode::Overwrite;
}

std::string golden_hint(bool missing) {
  // Both settings must hold: under CI with no update requested, the ordinary hint is given.
  if (runner::tool_check_settings().update_golden && runner::golden_settings().ci) {
    return "TOOLCHECK_UPDATE_GOLDEN takes no effect while CI is set";
  }
  return missing ? "TOOLCHECK_UPDATE_GOLDEN=1 writes it" : "TOOLCHECK_UPDATE_GOLDEN=1 rewrites it";
}

std::filesystem::path golden_path(const std::filesystem::path& golden, std::source_location where) {
  // With no source file name there is nothing to lie beside, so a relative path stays relative to
  // the current directory.
  if (golden.is_absolute() || where.file_name()[0] == '\0') {
    return golden;
  }
  const std::filesystem::path source = platform::path_from_os_string(where.file_name());
  if (source.is_absolute()) {
    return source.parent_path() / golden;
  }
  // A relative source path is project-relative (a prefix map) or relative to the compiler's
  // directory (a compiler cache's base directory): the root is wherever the file is.
  const std::optional<std::filesystem::path>& root = runner::golden_settings().source_dir;
  std::error_code error;
  // The root wins when the source is found in both places or in neither. With root /p, source
  // t/a.cpp and golden x.out the result is /p/t/x.out, but t/x.out if t/a.cpp exists only under
  // the current directory. A failed lookup counts as not found instead of throwing.
  if (root &&
      (std::filesystem::exists(*root / source, error) || !std::filesystem::exists(source, error))) {
    return *root / source.parent_path() / golden;
  }
  return source.parent_path() / golden;
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  std::error_code error;
  // Checked before opening, since on some systems a directory opens as a stream and fails only
  // when read.
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  try {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // The C++ library reports a failed read (EIO, a file that became a directory) this way.
    return std::nullopt;
  }
}

std::filesystem::path review_path(const std::filesystem::path& path) {
  std::filesystem::path out = path;
  // += joins without a separator and keeps the extension: greet.out becomes greet.out.new.
  out += ".new";
  return out;
}

std::optional<std::string> golden_mismatch(std::string_view subject, std::string_view redacted,
                                           const std::filesystem::path& golden,
                                           LineEnds line_ends) {
  const std::string name = platform::quoted_path(golden);
  const std::string about = std::string(" for ").append(subject);
  const GoldenMode mode = golden_mode();
  // The same converted text is compared and written, so a file made by an update matches the same
  // output in a later run.
  const std::string written = compared_text(redacted, line_ends);
  if (mode == GoldenMode::Overwrite) {
    if (const std::error_code error = write_with_parents(golden, written)) {
      return "cannot write the golden file " + name + about + ": " + platform::debug_string(error);
    }
    return std::nullopt;
  }
  std::ifstream in(golden, std::ios::binary);
  // Stays unset when the file cannot be opened, which keeps a missing file apart from an empty
  // one.
  std::optional<std::string> expected;
  if (in) {
    expected = compared_text(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
        line_ends);
    // Returning here also keeps the review mode from writing a new file for text that already
    // matches.
    if (*expected == written) {
      return std::nullopt;
    }
  }
  if (mode == GoldenMode::Review) {
    const std::filesystem::path fresh = review_path(golden);
    if (const std::error_code error = write_with_parents(fresh, written)) {
      return "cannot write the new golden file " + platform::quoted_path(fresh) + about + ": " +
             platform::debug_string(error);
    }
    const std::string review = "; review " + platform::quoted_path(fresh) + ", then rename it";
    if (!expected) {
      return "the golden file " + name + about + " is missing" + review;
    }
    return std::string(subject) + " differs from the golden file " + name + " (- golden, + actual" +
           review + "):\n" + line_diff(*expected, written);
  }
  if (!expected) {
    return "cannot read the golden file " + name + about + " (" + golden_hint(true) + ")";
  }
  return std::string(subject) + " differs from the golden file " + name + " (- golden, + actual; " +
         golden_hint(false) + "):\n" + line_diff(*expected, written);
}

void expect_golden(std::string_view actual, const std::filesystem::path& golden,
                   const Redactions& redactions, std::source_location where) {
  // Passes `where` on explicitly: the default argument would name this line, and relative golden
  // paths would then resolve beside this file.
  expect_golden(actual, golden, redactions, LineEnds::CrLfAsLf, where);
}

void expect_golden(std::string_view actual, const std::filesystem::path& golden,
                   const Redactions& redactions, LineEnds line_ends, std::source_location where) {
  if (std::optional<std::string> mismatch = golden_mismatch(
          "the text", redactions.apply(actual), golden_path(golden, where), line_ends)) {
    // A diff ends each line with a line end, so the last one is dropped; messages without a diff
    // have none.
    if (mismatch->ends_with('\n')) {
      mismatch->pop_back();
    }
    runner::abort_test(std::move(*mismatch), where);
  }
}

}  // namespace toolcheck
