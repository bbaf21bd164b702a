/*
 * Exercises Scratch against real directories, with the run's settings and scratch base replaced
 * for the length of each test. Each test first makes a base directory and publishes it, because
 * the Scratch constructor takes no base and asks the run for one. The outcome of a scratch is
 * decided in its destructor, so the tests on keeping copy its path out and look at the disk after
 * the scope has closed. The remaining tests check file contents, the order of the environment
 * changes and the abort raised by a failed write.
 */
#include "toolcheck/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/fs.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_skip.hpp"
#include "testing/read_file.hpp"
#include "toolcheck/kit_test_support.hpp"

namespace toolcheck {
namespace {

namespace fs = std::filesystem;

// std::cerr into a string while this lives.
class CapturedCerr {
 public:
  // Relies on m_text being declared before m_previous: members are built in that order, so the
  // buffer exists when std::cerr is switched to it.
  CapturedCerr() : m_previous(std::cerr.rdbuf(m_text.rdbuf())) {}
  CapturedCerr(const CapturedCerr&) = delete;
  CapturedCerr& operator=(const CapturedCerr&) = delete;
  // Runs before m_text is destroyed, so std::cerr never points at a dead buffer.
  ~CapturedCerr() { std::cerr.rdbuf(m_previous); }
  std::string text() const { return m_text.str(); }

 private:
  std::ostringstream m_text;
  std::streambuf* m_previous;
};

// A scratch directory outlives its test only when the test fails by an abort and the run asks
// for it; the note with its path goes to the test's standard error then, and only then.
TEST(Scratch, KeptOnlyForAFailedCheckWhenAsked) {
  const ScratchDir base = test_support::make_scratch();
  const test_support::ScopedScratchBase published(base.path());
  struct Row {
    const char* name;
    bool keep;
    bool fails;
    bool kept;
    bool skips = false;
  };
  const Row rows[] = {
      {"passing, keep asked", true, false, false},
      {"failing, keep not asked", false, true, false},
      {"failing, keep asked", true, true, true},
      {"passing", false, false, false},
      {"skipping, keep asked", true, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const test_support::ScopedToolCheckSettings settings({false, row.keep, {}});
    // Declared outside the try block so that it outlives the scratch, whose destructor writes the
    // note during unwinding.
    const CapturedCerr cerr;
    fs::path path;
    try {
      const Scratch scratch;
      path = scratch.path();
      scratch.write_file("out/result.txt", "kept for a look");
      if (row.fails) {
        runner::abort_test("the check failed");
      }
      // A skip unwinds by exception too, so the count of uncaught exceptions rises from 0 to 1
      // just as for an abort; only the skip_in_flight() check tells this row from a kept one.
      if (row.skips) {
        runner::skip("no tool here");
      }
    } catch (const runner::TestAbort&) {
    } catch (const runner::TestSkip&) {
    }
    EXPECT_EQ(fs::exists(path), row.kept);
    EXPECT_EQ(
        cerr.text(),
        row.kept ? "note: kept the scratch directory " + platform::os_string_of(path) + "\n" : "");
    if (row.kept) {
      EXPECT_EQ(::test_support::read_file(path / "out" / "result.txt"), "kept for a look");
      (void)platform::remove_tree(path);
    }
  }
}

// An abort already unwinding when the scratch is made (a check in a destructor) is not its
// test failing: the scratch goes as usual.
TEST(Scratch, MadeDuringAnUnwindIsNotKeptForIt) {
  const ScratchDir base = test_support::make_scratch();
  const test_support::ScopedScratchBase published(base.path());
  const test_support::ScopedToolCheckSettings settings({false, true, {}});
  std::optional<fs::path> path;
  struct MakesScratch {
    std::optional<fs::path>& path;
    ~MakesScratch() {
      // Made and destroyed with one exception already in flight: the count stored at creation is 1
      // and the destructor sees 1 again, so 1 <= 1 makes it return before keeping anything.
      const Scratch scratch;
      path = scratch.path();
    }
  };
  try {
    const MakesScratch during_unwind{path};
    runner::abort_test("the check failed");
  } catch (const runner::TestAbort&) {
  }
  // Shows that the destructor above really ran; without it the next check would dereference an
  // empty optional.
  ASSERT_TRUE(path.has_value());
  EXPECT_FALSE(fs::exists(*path));
}

TEST(Scratch, PlacesFilesAndPointsVariablesIntoItsHome) {
  const ScratchDir base = test_support::make_scratch();
  const test_support::ScopedScratchBase published(base.path());
  Scratch scratch;
  EXPECT_EQ(scratch.home(), scratch.path());
  EXPECT_EQ(scratch.path().parent_path(), base.path());
  const fs::path file = scratch.write_file(fs::path("a") / "b" / "c.txt", "bytes");
  EXPECT_EQ(file, scratch.path() / "a" / "b" / "c.txt");
  EXPECT_EQ(scratch.read_file(fs::path("a") / "b" / "c.txt"), "bytes");
  // The explicit length 9 (3 + 1 + 5) carries the zero byte through; built from the bare literal,
  // the string would stop after "new".
  scratch.write_file("a/b/c.txt", std::string("new\0bytes", 9));
  EXPECT_EQ(scratch.read_file("a/b/c.txt"), std::string("new\0bytes", 9));

  scratch.point_into("VORN_HOME", "vorn").point_into("TOOL_ROOT");
  EXPECT_TRUE(fs::is_directory(scratch.path() / "vorn"));
  const std::vector<EnvChange> changes = scratch.home_environment();
  ASSERT_GE(changes.size(), 2u);
  // Counted from the end, since the number of platform variables ahead of the pointed-into ones
  // differs between systems.
  EXPECT_EQ(changes[changes.size() - 2],
            (EnvChange{"VORN_HOME", platform::os_string_of(scratch.path() / "vorn")}));
  EXPECT_EQ(changes.back(), (EnvChange{"TOOL_ROOT", platform::os_string_of(scratch.path())}));
  EXPECT_EQ(changes.front(), (EnvChange{"HOME", platform::os_string_of(scratch.path())}));
}

// A file that cannot be placed is a failed set-up step of the test.
TEST(Scratch, WriteFileFailureAbortsAsASetUpStep) {
  const ScratchDir base = test_support::make_scratch();
  const test_support::ScopedScratchBase published(base.path());
  const Scratch scratch;
  scratch.write_file("plain", "a file, not a directory");
  try {
    // The parent of this path is the regular file just written, so it cannot be made or used as a
    // directory.
    scratch.write_file("plain/inside.txt", "x");
    FAIL() << "write_file returned";
  } catch (const runner::TestAbort& abort) {
    // rfind with position 0 is a prefix test; the text after the prefix depends on the system's
    // error.
    EXPECT_EQ(abort.message().rfind("an operation that had to succeed returned an error: ", 0), 0u)
        << abort.message();
  }
}

}  // namespace
}  // namespace toolcheck
