#include "toolcheck/golden.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/os_string.hpp"
#include "runner/exec/test_abort.hpp"
#include "testing/read_file.hpp"
#include "toolcheck/kit_test_support.hpp"
#include "toolcheck/result.hpp"

namespace toolcheck {
namespace {

using test_support::abort_message;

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

}  // namespace
}  // namespace toolcheck
