/*
 * Compares redacted text with a golden file, or overwrites the file in update mode, and words the
 * failure. golden_mismatch returns that failure as a value and compares its text as given, so its
 * caller must redact first; expect_golden does so and hands a failure to abort_test.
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

std::optional<std::string> golden_mismatch(std::string_view subject, std::string_view redacted,
                                           const std::filesystem::path& golden) {
  const std::string name = platform::quoted_path(golden);
  const std::string about = std::string(" for ").append(subject);
  if (runner::tool_check_settings().update_golden) {
    std::error_code error;
    if (golden.has_parent_path()) {
      std::filesystem::create_directories(golden.parent_path(), error);
    }
    // Both steps share one error code: when the directories cannot be made, the write is skipped
    // and the first error is the one reported.
    if (!error) {
      error = platform::write_file(golden, redacted);
    }
    if (error) {
      return "cannot write the golden file " + name + about + ": " + platform::debug_string(error);
    }
    return std::nullopt;
  }
  // Binary mode stops Windows from turning CR LF into LF, which would hide a difference in line
  // ends.
  std::ifstream in(golden, std::ios::binary);
  if (!in) {
    return "cannot read the golden file " + name + about + " (TOOLCHECK_UPDATE_GOLDEN=1 writes it)";
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string expected((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (expected == redacted) {
    return std::nullopt;
  }
  return std::string(subject) + " differs from the golden file " + name +
         " (- golden, + actual; TOOLCHECK_UPDATE_GOLDEN=1 rewrites it):\n" +
         line_diff(expected, redacted);
}

void expect_golden(std::string_view actual, const std::filesystem::path& golden,
                   const Redactions& redactions, std::source_location where) {
  if (std::optional<std::string> mismatch =
          golden_mismatch("the text", redactions.apply(actual), golden)) {
    // Drops one final line feed, such as a diff may end with, so the abort message ends on its
    // last line of text.
    if (mismatch->ends_with('\n')) {
      mismatch->pop_back();
    }
    runner::abort_test(std::move(*mismatch), where);
  }
}

}  // namespace toolcheck
