#include "toolcheck/golden.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/fs.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/test_abort.hpp"
#include "testing/read_file.hpp"
#include "toolcheck/golden_compare.hpp"
#include "toolcheck/kit_test_support.hpp"
#include "toolcheck/line_diff.hpp"
#include "toolcheck/result.hpp"

namespace toolcheck {
namespace {

using test_support::abort_message;

std::filesystem::path dir_of_sources() { return platform::path_from_os_string(PROJECT_SOURCE_DIR); }

// One golden file through its life: missing, written by the update mode into directories that
// did not exist, passing, failing with a diff of the redacted text, rewritten.
TEST(Golden, UpdateModeWritesWhatLaterChecksCompareWith) {
  const ScratchDir dir = test_support::make_scratch();
  const std::filesystem::path golden = dir.path() / "testdata" / "nested" / "greet.out";
  const std::string name = platform::quoted_path(golden);
  const Redactions redactions = Redactions().literal("/x/tool", "[TOOL]");
  struct Step {
    const char* name;
    bool update;
    std::string text;
    std::string expected_message;
    std::string file_after;
  };
  const std::vector<Step> steps = {
      {"missing", false, "took 0.12s in /x/tool\n",
       "cannot read the golden file " + name +
           " for the text (TOOLCHECK_UPDATE_GOLDEN=1 writes it)",
       ""},
      {"written", true, "took 0.12s in /x/tool\n", "(passed)", "took [DURATION] in [TOOL]\n"},
      {"same after redaction", false, "took 15 ms in /x/tool\n", "(passed)",
       "took [DURATION] in [TOOL]\n"},
      {"differs", false, "took 1s in /y/tool\nmore\n",
       "the text differs from the golden file " + name +
           " (- golden, + actual; TOOLCHECK_UPDATE_GOLDEN=1 rewrites it):\n"
           "-took [DURATION] in [TOOL]\n+took [DURATION] in /y/tool\n+more",
       "took [DURATION] in [TOOL]\n"},
      {"rewritten", true, "took 1s in /y/tool\nmore\n", "(passed)",
       "took [DURATION] in /y/tool\nmore\n"},
      {"passes again", false, "took 2s in /y/tool\nmore\n", "(passed)",
       "took [DURATION] in /y/tool\nmore\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const test_support::ScopedToolCheckSettings settings({step.update, false, {}});
    EXPECT_EQ(abort_message([&] { expect_golden(step.text, golden, redactions); }),
              step.expected_message);
    if (!step.file_after.empty()) {
      EXPECT_EQ(::test_support::read_file(golden), step.file_after);
    }
  }
}

// A result's golden check redacts with what the run knew and shows the run around the diff.
TEST(Golden, ResultChecksNameTheStreamAndShowTheRun) {
  const ScratchDir dir = test_support::make_scratch();
  const std::filesystem::path golden = dir.path() / "greet.err";
  const std::string name = platform::quoted_path(golden);
  const Result ran(2, "out\n", "usage: /b/greet.exe [-v]\n", "/b/greet.exe -x",
                   Redactions().literal("/b/greet.exe", "[TOOL]"), std::nullopt);
  {
    const test_support::ScopedToolCheckSettings update({true, false, {}});
    EXPECT_EQ(abort_message([&] { ran.expect_stderr_golden(golden); }), "(passed)");
  }
  EXPECT_EQ(::test_support::read_file(golden), "usage: [TOOL] [-v]\n");
  EXPECT_EQ(abort_message([&] { ran.expect_stdout_golden(golden); }),
            "stdout differs from the golden file " + name +
                " (- golden, + actual; TOOLCHECK_UPDATE_GOLDEN=1 rewrites it):\n"
                "-usage: [TOOL] [-v]\n+out\n"
                "command: /b/greet.exe -x\nstatus: 2\nstdout:\n| out\nstderr:\n"
                "| usage: /b/greet.exe [-v]");
}

// One golden file serves both builds: CR LF reads as LF on either side, and the update writes
// LF; the exact mode sees the CR and writes it.
TEST(Golden, LineEndsReadAsLfUnlessExact) {
  const ScratchDir dir = test_support::make_scratch();
  const std::filesystem::path lf = dir.path() / "lf.golden";
  const std::filesystem::path crlf = dir.path() / "crlf.golden";
  ASSERT_FALSE(platform::write_file(lf, "a\nb\n"));
  ASSERT_FALSE(platform::write_file(crlf, "a\r\nb\r\n"));
  for (const auto& golden : {lf, crlf}) {
    for (const std::string actual : {"a\nb\n", "a\r\nb\r\n"}) {
      SCOPED_TRACE(platform::os_string_of(golden) + " against " + escaped_text(actual));
      EXPECT_EQ(abort_message([&] { expect_golden(actual, golden); }), "(passed)");
      const bool same = (golden == crlf) == (actual.find('\r') != std::string::npos);
      EXPECT_EQ(
          abort_message([&] { expect_golden(actual, golden, {}, LineEnds::Exact); }) == "(passed)",
          same);
    }
  }
  EXPECT_EQ(abort_message([&] { expect_golden("a\r\n", lf, {}, LineEnds::Exact); }),
            "the text differs from the golden file " + platform::quoted_path(lf) +
                " (- golden, + actual; TOOLCHECK_UPDATE_GOLDEN=1 rewrites it):\n"
                "-a\n-b\n+a\\r");
  const test_support::ScopedToolCheckSettings update({true, false, {}});
  const std::filesystem::path written = dir.path() / "written.golden";
  EXPECT_EQ(abort_message([&] { expect_golden("x\r\n", written); }), "(passed)");
  EXPECT_EQ(::test_support::read_file(written), "x\n");
  EXPECT_EQ(abort_message([&] { expect_golden("x\r\n", written, {}, LineEnds::Exact); }),
            "(passed)");
  EXPECT_EQ(::test_support::read_file(written), "x\r\n");
}

// The review mode leaves the golden file alone and puts the new text beside it, failing; CI
// keeps either update mode from writing anything.
TEST(Golden, ReviewWritesBesideAndCiWritesNothing) {
  const ScratchDir dir = test_support::make_scratch();
  const std::filesystem::path golden = dir.path() / "greet.out";
  const std::filesystem::path fresh = dir.path() / "greet.out.new";
  ASSERT_FALSE(platform::write_file(golden, "old\n"));
  runner::GoldenSettings review;
  review.review = true;
  runner::GoldenSettings ci;
  ci.ci = true;
  runner::GoldenSettings ci_review = review;
  ci_review.ci = true;
  const test_support::ScopedToolCheckSettings update({true, false, {}});
  {
    const test_support::ScopedGoldenSettings settings(review);
    EXPECT_EQ(abort_message([&] { expect_golden("old\n", golden); }), "(passed)");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_NE(abort_message([&] { expect_golden("new\n", golden); }), "(passed)");
    EXPECT_EQ(::test_support::read_file(golden), "old\n");
    EXPECT_EQ(::test_support::read_file(fresh), "new\n");
  }
  std::filesystem::remove(fresh);
  for (const runner::GoldenSettings& settings : {ci, ci_review}) {
    const test_support::ScopedGoldenSettings scoped(settings);
    EXPECT_NE(abort_message([&] { expect_golden("new\n", golden); }), "(passed)");
    EXPECT_EQ(::test_support::read_file(golden), "old\n");
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
}

// A relative golden path lies beside the test's source file: this file's path is relative to
// the project (the build maps it so), and TOOLCHECK_SOURCE_DIR says where the project is.
TEST(Golden, RelativePathsLieBesideTheTestsSource) {
  const std::source_location here = std::source_location::current();
  const std::filesystem::path source = platform::path_from_os_string(here.file_name());
  ASSERT_TRUE(source.is_relative()) << here.file_name();
  const std::filesystem::path absolute = std::filesystem::absolute("x.out");
  EXPECT_EQ(golden_path(absolute, here), absolute);
  EXPECT_EQ(golden_path("testdata/x.out", here), source.parent_path() / "testdata/x.out");
  runner::GoldenSettings settings;
  settings.source_dir = dir_of_sources();
  const test_support::ScopedGoldenSettings scoped(settings);
  EXPECT_EQ(golden_path("testdata/x.out", here),
            dir_of_sources() / source.parent_path() / "testdata/x.out");
  // The project's own source tree holds this very file where the path says.
  EXPECT_TRUE(std::filesystem::exists(golden_path(source.filename(), here)));
}

}  // namespace
}  // namespace toolcheck
