/*
 * Checks how the tool's home directory is laid out and what happens when a step fails. The
 * settings text is compared on its own first; then build_sandbox runs on real directories, and the
 * files, the returned command and its environment overrides are read back. The fixture points
 * TOOL_BIN_EXE_vesk at a dummy file for the lookup. Failures are expected as a TestAbort that
 * carries the error text and a location in this file. One test uses a separate process to see what
 * a layout does after the exit cleanups have run.
 */
#include "tests/sandbox_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/exit_cleanup.hpp"
#include "platform/fs.hpp"
#include "platform/os_string.hpp"
#include "platform/process_end_detail.hpp"
#include "runner/exec/test_abort.hpp"
#include "testing/read_file.hpp"
#include "testing/scoped_env.hpp"
#include "tests/intake_test_support.hpp"
#include "toolcheck/must_succeed.hpp"
#include "toolcheck/scratch_dir.hpp"
#include "toolrun/tool_lookup.hpp"

namespace intake {
namespace {

namespace fs = std::filesystem;
using test_support::make_scratch;
using ::test_support::read_file;
using test_support::utf8;

// The abort message starts with this text when a step returned an error; the rendering of the
// error follows it.
constexpr std::string_view had_to_succeed = "an operation that had to succeed returned an error: ";

// The lookup only needs a regular file; the sandbox build never starts it.
class SandboxHome : public testing::Test {
 protected:
  // The members are initialised in the order of their declaration: the directory first, then the
  // path inside it, then the variable that holds the path. Writing the file last is enough, as the
  // lookup happens only when a test calls build_sandbox.
  SandboxHome()
      : m_tool_dir(make_scratch()),
        m_tool(m_tool_dir.path() / "vesk-stand-in"),
        m_lookup("TOOL_BIN_EXE_vesk", utf8(m_tool)),
        m_no_runner(toolrun::runner_variable(), std::nullopt) {
    std::ofstream(m_tool, std::ios::binary) << "not run";
  }

  ScratchDir m_tool_dir;
  fs::path m_tool;
  ::test_support::ScopedEnv m_lookup;
  ::test_support::ScopedEnv m_no_runner;
  ScratchDir m_root = make_scratch();
};

TEST(SettingsJson, HoldsThePathWithForwardSlashesJsonEscaped) {
  struct Row {
    const char* name;
    std::string_view tool_path;
    std::string_view expected;
  };
  // Slashes are replaced before the escaping, and the last row shows why: C:\a\"b becomes C:/a/"b
  // and then C:/a/\"b. The other way round, the backslash that escapes the quote would itself
  // become a slash and the string would end early. DEL is not escaped, so its byte is spliced in
  // from an ordinary literal between the raw ones.
  const Row rows[] = {
      {"posix path", "/b/bin/vesk",
       R"({"env":{"VESK":"/b/bin/vesk","LIVE":"/b/bin/vesk live"},"hooks":{}})"},
      {"windows path", R"(C:\b\bin\vesk.exe)",
       R"({"env":{"VESK":"C:/b/bin/vesk.exe","LIVE":"C:/b/bin/vesk.exe live"},"hooks":{}})"},
      {"blank and non-ASCII kept", R"(D:\Ünïcode dir\vesk.exe)",
       R"({"env":{"VESK":"D:/Ünïcode dir/vesk.exe",)"
       R"("LIVE":"D:/Ünïcode dir/vesk.exe live"},"hooks":{}})"},
      {"double quote escaped", R"(/b/"q"/vesk)",
       R"({"env":{"VESK":"/b/\"q\"/vesk","LIVE":"/b/\"q\"/vesk live"},"hooks":{}})"},
      {"control characters escaped", "/b/\n\t\r\b\f\x01\x1f\x7f/vesk",
       R"({"env":{"VESK":"/b/\n\t\r\b\f\u0001\u001f)"
       "\x7f"
       R"(/vesk","LIVE":"/b/\n\t\r\b\f\u0001\u001f)"
       "\x7f"
       R"(/vesk live"},"hooks":{}})"},
      {"backslash before a quote becomes a slash", R"(C:\a\"b)",
       R"({"env":{"VESK":"C:/a/\"b","LIVE":"C:/a/\"b live"},"hooks":{}})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(settings_json(row.tool_path), row.expected);
  }
}

// stem() drops an extension, so both vesk and vesk.exe satisfy the comparison.
TEST(SettingsJson, BuildToolPathIsTheBuiltTool) {
  // Cross-built, it is the build machine's path, which need not be absolute for the target.
  EXPECT_EQ(fs::path(build_tool_path()).stem(), "vesk") << build_tool_path();
}

TEST_F(SandboxHome, LaysOutTheHomeAndReturnsTheCommand) {
  const fs::path& root = m_root.path();
  // Held by value, because the Tool that build_sandbox returns is a temporary and ends with this
  // statement.
  const toolrun::ToolCommand command = build_sandbox(root).command();

  const std::string settings = read_file(root / ".claude" / "settings.json");
  EXPECT_EQ(settings, settings_json(build_tool_path()));
  // Holds as long as the build path has no double quote or control character, whose escapes would
  // bring a backslash back.
  EXPECT_EQ(settings.find('\\'), std::string::npos);
  EXPECT_EQ(read_file(root / ".claude" / "LIVE_AGENT_IDS.json"), R"({"ids":[],"last_used":""})");
  // Counts the bytes on disk, so an added line end would be noticed here as well.
  EXPECT_EQ(fs::file_size(root / ".claude" / "LIVE_AGENT_IDS.json"), 25u);
  // Exactly the two files: a temporary file left behind by the writing would make it three.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / ".claude"), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_directory(root / "vorn"));
  EXPECT_TRUE(fs::is_empty(root / "vorn"));

  // The program comes from the lookup variable, while the settings file names the build's path;
  // the two differ here.
  EXPECT_EQ(command.program(), m_tool);
  EXPECT_TRUE(command.arguments().empty());
  EXPECT_FALSE(command.stdin_bytes().has_value());
  // The whole list is compared, so an additional variable fails the test as much as a missing one.
  const std::vector<std::pair<std::string, std::string>> overrides = {
      {"HOME", utf8(root)},
      {"USERPROFILE", utf8(root)},
      {"VORN_HOME", utf8(root / "vorn")},
  };
  EXPECT_EQ(command.overrides(), overrides);
}

TEST_F(SandboxHome, RebuildReplacesTheFilesAndKeepsEverythingElse) {
  const fs::path& root = m_root.path();
  fs::create_directories(root / ".claude");
  fs::create_directories(root / "vorn");
  // write_file returns an error that is false on success. An overwrite that did not truncate would
  // leave some of the 200 x behind whenever the new text is shorter.
  ASSERT_FALSE(platform::write_file(root / ".claude" / "settings.json", std::string(200, 'x')));
  ASSERT_FALSE(platform::write_file(root / ".claude" / "LIVE_AGENT_IDS.json", R"({"ids":["a"]})"));
  ASSERT_FALSE(platform::write_file(root / "msg.txt", "reminder from file\n"));
  ASSERT_FALSE(platform::write_file(root / "vorn" / "alarm", "old"));

  // The first call replaces foreign content, the second one runs over its own output; both have to
  // end in the same files.
  build_sandbox(root);
  build_sandbox(root);

  EXPECT_EQ(read_file(root / ".claude" / "settings.json"), settings_json(build_tool_path()));
  EXPECT_EQ(read_file(root / ".claude" / "LIVE_AGENT_IDS.json"), live_agent_ids_json);
  EXPECT_EQ(read_file(root / "msg.txt"), "reminder from file\n");
  EXPECT_EQ(read_file(root / "vorn" / "alarm"), "old");
}

// A root that does not exist yet, nor its parent: the missing directories are made.
TEST_F(SandboxHome, MakesTheRootAndItsParentsWhenMissing) {
  // Two levels are missing, so the single mkdir for .claude reports no_such_file_or_directory and
  // the layout falls back to making the parents too.
  const fs::path root = m_root.path() / "not" / "there";
  build_sandbox(root);
  EXPECT_EQ(read_file(root / ".claude" / "settings.json"), settings_json(build_tool_path()));
  EXPECT_TRUE(fs::is_empty(root / "vorn"));
}

// A check that the run's end gave up on lays out its sandbox after the end removed its scratch
// root: the layout waits for good, and the root does not come back through its parents.
TEST(SandboxHomeDeathTest, LayoutAfterTheEndBeganMakesNothing) {
  // A plain directory beside the test, not a ScratchDir: the ending process (a fork, or a new
  // run of this test on Windows) must not own it.
  const fs::path base = fs::absolute("late_sandbox_base");
  // Clears what an earlier run may have left. Where the death test starts the program again, the
  // child passes through these lines as well before it reaches its own block.
  fs::remove_all(base);
  fs::create_directories(base);
  EXPECT_EXIT(
      {
        auto created = ScratchDir::create_in(base);
        const fs::path root = std::get<ScratchDir>(created).path();
        platform::run_exit_cleanups();  // as the end does: removes the root
        static std::atomic<bool> returned{false};
        std::thread([root] {
          // An exception leaving the thread would call std::terminate, and the process would not
          // exit with the code 3 expected below.
          try {
            build_sandbox(root);
          } catch (...) {
            // The tool lookup may fail here; only what the layout made matters.
          }
          // Reached after a throw too, so the waiting loop ends in either case. The flag is static
          // because the detached thread may still use it after the block's locals are gone.
          returned.store(true);
        }).detach();
        // The late layout either waits at its guard or has made its directories.
        while (platform::detail::refused_spawn_count() == 0 && !returned.load()) {
          std::this_thread::yield();
        }
        std::_Exit(3);
      },
      testing::ExitedWithCode(3), "");
  // Runs in the parent process: the base is empty only if the root was removed and the late layout
  // did not make it again.
  EXPECT_TRUE(fs::is_empty(base));
  fs::remove_all(base);
}

TEST_F(SandboxHome, FailedStepAbortsWithTheErrorRendering) {
  // A file where the .claude directory belongs: creating the directory fails.
  std::ofstream(m_root.path() / ".claude", std::ios::binary) << "in the way";
  try {
    build_sandbox(m_root.path());
    FAIL() << "build_sandbox returned";
  } catch (const runner::TestAbort& abort) {
    // Only the prefix is compared, because the rest is the system's own error text; the size check
    // below makes sure that something follows it.
    EXPECT_EQ(abort.message().rfind(had_to_succeed, 0), 0u) << abort.message();
    EXPECT_GT(abort.message().size(), had_to_succeed.size());
    // The default argument source_location::current() is evaluated at the call, so the abort names
    // this file and not sandbox_home.cpp.
    EXPECT_EQ(std::string_view(abort.where().file_name()), "tests/sandbox_home_test.cpp");
  }
}

TEST_F(SandboxHome, ToolThatIsNoRegularFileAbortsWithTheLookupError) {
  const fs::path directory = m_root.path() / "vesk-dir";
  fs::create_directories(directory);
  const ::test_support::ScopedEnv lookup("TOOL_BIN_EXE_vesk", utf8(directory));
  try {
    // The layout comes before the lookup, so .claude and vorn are already in place when this
    // aborts.
    build_sandbox(m_root.path());
    FAIL() << "build_sandbox returned";
  } catch (const runner::TestAbort& abort) {
    EXPECT_EQ(abort.message(), std::string(had_to_succeed) +
                                   "ToolLookupError { cause: Some(NotFoundError { path: " +
                                   platform::quoted_path(directory) + " }) }");
  }
}

// The intake turns each lookup outcome into the test's own failure, at the caller's location.
TEST_F(SandboxHome, LookupErrorsBecomeAbortsAtTheCaller) {
  // Nothing is created at this path.
  const fs::path no_tool_here = m_root.path() / "test";
  struct Row {
    const char* name;
    toolrun::LookupContext context;
    std::string expected;
  };
  // The context is passed in, so the variable set by the fixture plays no part and the first row
  // can find it unset. The second row lists the other tools with the TOOL_BIN_EXE_ prefix removed,
  // in the order given and not sorted, and leaves HOME out.
  const Row rows[] = {
      {"nothing set",
       {{{"HOME", "/h"}}, no_tool_here, std::nullopt},
       "`TOOL_BIN_EXE_vesk` is unset\n"
       "help: if this is running within a unit test, move it to an integration test to gain "
       "access to `TOOL_BIN_EXE_vesk`"},
      {"other tools set",
       {{{"TOOL_BIN_EXE_other", "/o"}, {"HOME", "/h"}, {"TOOL_BIN_EXE_more", "/m"}},
        no_tool_here,
        std::nullopt},
       "`TOOL_BIN_EXE_vesk` is unset\nhelp: available binary names are \"other\", \"more\""},
      {"no regular file",
       {{{"TOOL_BIN_EXE_vesk", utf8(m_root.path())}}, no_tool_here, std::nullopt},
       std::string(had_to_succeed) + "ToolLookupError { cause: Some(NotFoundError { path: " +
           platform::quoted_path(m_root.path()) + " }) }"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      must_prepare(toolrun::prepare_tool("vesk", row.context));
      // Non-fatal, so the remaining rows still run; FAIL() would return from the test.
      ADD_FAILURE() << "must_prepare returned";
    } catch (const runner::TestAbort& abort) {
      EXPECT_EQ(abort.message(), row.expected);
      EXPECT_EQ(std::string_view(abort.where().file_name()), "tests/sandbox_home_test.cpp");
    }
  }
  // The successful outcome passes through: the command comes back with the looked-up file as its
  // program.
  const toolrun::ToolCommand command = must_prepare(toolrun::prepare_tool(
      "vesk", {{{"TOOL_BIN_EXE_vesk", utf8(m_tool)}}, no_tool_here, std::nullopt}));
  EXPECT_EQ(command.program(), m_tool);
}

}  // namespace
}  // namespace intake
