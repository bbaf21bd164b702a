// Each failure message of the kit's expectations on streams, files and golden files, whole, one
// golden file per message (toolcheck/testdata/messages/<name>.txt; UPDATE_GOLDEN=1 rewrites).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/os_string.hpp"
#include "testing/golden_file.hpp"
#include "toolcheck/files.hpp"
#include "toolcheck/golden.hpp"
#include "toolcheck/kit_test_support.hpp"
#include "toolcheck/result.hpp"

namespace toolcheck {
namespace {

using test_support::abort_message;

// Works left to right and resumes after the inserted text, so a `to` that contains `from` is not
// replaced again. `from` must not be empty: it would match at each position and the loop would not
// end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The scratch directory as [DIR], and its paths with '/' whatever the platform.
std::string masked(std::string message, const std::filesystem::path& dir) {
  std::string quoted = platform::quoted_path(dir);
  // Without the closing quote the search text is a prefix, so paths below the directory are masked
  // too; the replacement puts the opening quote back.
  quoted.pop_back();
  message = replace_all(std::move(message), quoted, "\"[DIR]");
  // Has to come second: it would rewrite doubled backslashes inside the directory's own path, and
  // `quoted` would no longer be found.
  return replace_all(std::move(message), "\\\\", "/");
}

runner::GoldenSettings review_mode() {
  runner::GoldenSettings settings;
  settings.review = true;
  return settings;
}

runner::GoldenSettings in_ci() {
  runner::GoldenSettings settings;
  settings.ci = true;
  return settings;
}

// Builds one set of scratch files and one Result, runs each row's failing check against them and
// compares the abort message with the row's golden file. The scratch path is masked first, so the
// golden texts do not depend on where it lies.
TEST(KitMessages, EachFailureTextIsGolden) {
  const ScratchDir dir = test_support::make_scratch();
  const std::filesystem::path& root = dir.path();
  const auto write = [&](const std::string& relative, std::string_view bytes) {
    std::filesystem::create_directories((root / relative).parent_path());
    // A failure here leaves the lambda, not the test.
    ASSERT_FALSE(platform::write_file(root / relative, bytes));
  };
  write("out.txt", "first\r\nsecond \n");
  write("greet.golden", "Hello, Ada!\ntook [DURATION]\n");
  write("tree/a.txt", "one\n");
  // `redact_durations` turns this line into `took [DURATION]`, the content written below for the
  // golden side.
  write("tree/sub/b.txt", "took 3 ms\n");
  // Exists on this side only, as gone.txt does on the golden side, so a file is missing in both
  // directions.
  write("tree/extra.txt", "x\n");
  write("golden_tree/a.txt", "ONE\n");
  write("golden_tree/sub/b.txt", "took [DURATION]\n");
  write("golden_tree/gone.txt", "y\n");
  // The same name is a directory here and a file in `tree`.
  std::filesystem::create_directories(root / "golden_tree" / "tree_or_file");
  write("tree/tree_or_file", "z\n");

  // `Redactions::apply` turns the second line into `took [DURATION] in [TOOL]`, so the
  // redacted_equals row, which expects `[TOOL].exe`, has to fail.
  const Result ran(1, "Hello, Ada!\r\ntook 15 ms in /b/greet.exe\r\n", "warning:\tbad\xff\n",
                   "greet Ada", Redactions().literal("/b/greet.exe", "[TOOL]"), std::nullopt);
  struct Row {
    const char* golden;
    std::function<void()> check;
    runner::GoldenSettings golden_settings = {};
    bool update = false;
  };
  // The lambdas hold `ran` and `root` by reference, so both must outlive the rows. The review and
  // CI rows also set `update`, which combines an update request with those modes.
  const std::vector<Row> rows = {
      {"lines",
       [&] {
         ran.expect_stdout_lines({"Hello, Ada!", re(R"(took \d+ s in .*)")});
       }},
      {"lines_end_too_soon",
       [&] {
         ran.expect_stdout_lines({"Hello, Ada!", any_lines(), "bye"});
       }},
      {"starts_with", [&] { ran.expect_stderr_starts_with({glob("error:*")}); }},
      {"has_line", [&] { ran.expect_stdout_has_line(glob("Goodbye*")); }},
      {"invalid_regex", [&] { ran.expect_stdout_has_line(re("took (")); }},
      {"equals_reads_crlf_as_lf", [&] { ran.expect_stdout("Hello, Ada!\ntook 15 ms\n"); }},
      {"exact_line_ends_see_cr", [&] { ran.exact_line_ends().expect_stdout("Hello, Ada!\n"); }},
      {"redacted_equals",
       [&] { ran.redacted().expect_stdout("Hello, Ada!\ntook [DURATION] in [TOOL].exe\n"); }},
      {"golden_differs", [&] { ran.expect_stderr_golden(root / "greet.golden"); }},
      {"golden_missing", [&] { ran.expect_stdout_golden(root / "none.golden"); }},
      {"golden_review_differs", [&] { ran.expect_stderr_golden(root / "greet.golden"); },
       review_mode(), true},
      {"golden_review_missing", [&] { ran.expect_stdout_golden(root / "new" / "none.golden"); },
       review_mode(), true},
      {"golden_in_ci", [&] { ran.expect_stderr_golden(root / "greet.golden"); }, in_ci(), true},
      {"exists", [&] { expect_exists(root / "missing.txt"); }},
      {"absent", [&] { expect_absent(root / "tree"); }},
      {"file", [&] { expect_file(root / "out.txt", "first\nsecond\n"); }},
      {"file_unreadable", [&] { expect_file(root / "tree", "x"); }},
      {"file_golden", [&] { expect_file_golden(root / "out.txt", root / "greet.golden"); }},
      {"tree_golden", [&] { expect_tree_golden(root / "tree", root / "golden_tree"); }},
      {"tree_golden_missing", [&] { expect_tree_golden(root / "tree", root / "no_tree"); }},
      {"tree_not_a_directory", [&] { expect_tree_golden(root / "out.txt", root / "golden_tree"); }},
      {"tree_golden_review", [&] { expect_tree_golden(root / "tree", root / "golden_tree"); },
       review_mode(), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.golden);
    // Made anew in each pass, before the check runs, so that each check gets its own row's
    // settings.
    const test_support::ScopedToolCheckSettings settings({row.update, false, {}});
    const test_support::ScopedGoldenSettings golden(row.golden_settings);
    ::test_support::expect_golden(std::string(TESTDATA_DIR "/messages/") + row.golden + ".txt",
                                  masked(abort_message(row.check), root) + "\n");
  }
}

}  // namespace
}  // namespace toolcheck
