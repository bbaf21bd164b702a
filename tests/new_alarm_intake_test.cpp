/*
 * Runs the three intake checks as plain functions and compares the abort message each one leaves,
 * or its absence, with the expected outcome. run_scenario turns a TestAbort into an optional
 * string, and TOOL_BIN_EXE_vesk decides which program a check starts: a scripted double, a program
 * that echoes the message file, a file that cannot run, or the real tool. The fixture redirects
 * scratch directories to a base of its own, which has to be empty again after a check. The
 * catalogue tests compare the runner's entries with the source text and call them.
 */
#include "tests/new_alarm_intake.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_abort.hpp"
#include "testing/read_file.hpp"
#include "testing/runner/test_position.hpp"
#include "testing/scoped_env.hpp"
#include "tests/intake_test_support.hpp"
#include "toolcheck/scratch_dir.hpp"
#include "toolrun/tool_lookup.hpp"

namespace intake {
namespace {

namespace fs = std::filesystem;
using test_support::make_scratch;
using ::test_support::read_file;
using test_support::utf8;

using Scenario = void (*)();

// The abort message of a scenario, or nothing when it returned.
std::optional<std::string> run_scenario(Scenario scenario) {
  // Only TestAbort is turned into a value; another exception type passes through to GoogleTest,
  // which reports it as a failure of the test.
  try {
    scenario();
    return std::nullopt;
  } catch (const runner::TestAbort& abort) {
    // The abort has to name the intake source, so this fails when a helper reports its own
    // location instead. The check is non-fatal, and the message is still returned for comparison.
    EXPECT_EQ(std::string_view(abort.where().file_name()), "tests/new_alarm_intake.cpp");
    return abort.message();
  }
}

// Every scratch directory goes to a base of the fixture's own, so a test can see that the
// scenario left nothing behind.
class IntakeScenario : public testing::Test {
 protected:
  // Member order matters. Both directories exist before m_scratch_base redirects later ones, so
  // m_records lies outside m_base and files kept there do not upset base_is_empty(). Destruction
  // runs in reverse, so the redirection ends before m_base goes.
  ScratchDir m_base = make_scratch();
  ScratchDir m_records = make_scratch();
  test_support::ScopedScratchBase m_scratch_base{m_base.path()};
  ::test_support::ScopedEnv m_no_runner{toolrun::runner_variable(), std::nullopt};

  // Throws std::filesystem::filesystem_error when the base itself is gone, so a removed base
  // cannot pass for an empty one.
  bool base_is_empty() const { return fs::is_empty(m_base.path()); }
};

#ifdef TOOL_DOUBLE_EXE

// The scenarios started against tool_double, scripted through its TOOL_DOUBLE_* variables.
class AgainstToolDouble : public IntakeScenario {
 protected:
  ::test_support::ScopedEnv m_lookup{"TOOL_BIN_EXE_vesk", std::string(TOOL_DOUBLE_EXE)};
  // The base class is complete before this member is built, so m_records can be used here.
  fs::path m_record = m_records.path() / "record";
  ::test_support::ScopedEnv m_record_env{"TOOL_DOUBLE_RECORD", utf8(m_record)};
};

// The rows pin an order as well as texts: the exit status is judged first, so status 1 with
// NEW-ALARM-SCHEDULED still reports "expected success". The words are matched with their case.
TEST_F(AgainstToolDouble, JudgesExitStatusAndDiagnostics) {
  struct Row {
    const char* name;
    Scenario scenario;
    // TOOL_DOUBLE_* values: escapes such as \n and \xNN are the double's.
    const char* stdout_text;
    const char* stderr_text;
    const char* status;
    std::optional<std::string> expected;  // the abort message; nothing when the scenario passes
  };
  // The raw strings hand a backslash and its letters to the double, while the expected messages
  // hold the real bytes. Invalid output is repaired before it is shown: in \xc3(\xe2\x82 the lone
  // \xc3 becomes one U+FFFD, the parenthesis stays, and the cut-off pair \xe2\x82 becomes a single
  // U+FFFD.
  const Row rows[] = {
      {"stdin scheduled", stdin_body_accepted, "", R"(NEW-ALARM-SCHEDULED id=test-id\n)", "0",
       std::nullopt},
      {"stdin exit 2", stdin_body_accepted, R"(partial\n)", R"(boom\n)", "2",
       "expected success; status=ExitStatus(ExitStatus(2)) stdout=partial\n stderr=boom\n"},
      {"stdin exit 1 with scheduled", stdin_body_accepted, "", "NEW-ALARM-SCHEDULED", "1",
       "expected success; status=ExitStatus(ExitStatus(1)) stdout= stderr=NEW-ALARM-SCHEDULED"},
      {"stdin scheduled on stdout only", stdin_body_accepted, R"(NEW-ALARM-SCHEDULED\n)", "", "0",
       "expected scheduled status; stderr="},
      {"stdin lower case", stdin_body_accepted, "", R"(new-alarm-scheduled\n)", "0",
       "expected scheduled status; stderr=new-alarm-scheduled\n"},
      {"stdin invalid UTF-8 splits the word", stdin_body_accepted, "", R"(NEW-ALARM-\xffSCHEDULED)",
       "0", "expected scheduled status; stderr=NEW-ALARM-\xEF\xBF\xBDSCHEDULED"},
      {"stdin invalid UTF-8 on both streams", stdin_body_accepted, R"(\xc3(\xe2\x82)", R"(\xf0!)",
       "3",
       "expected success; status=ExitStatus(ExitStatus(3)) stdout=\xEF\xBF\xBD(\xEF\xBF\xBD "
       "stderr=\xEF\xBF\xBD!"},
      {"file scheduled", message_file_body_accepted, "", "NEW-ALARM-SCHEDULED", "0", std::nullopt},
      {"file exit 1 shows no stdout", message_file_body_accepted, "out", R"(no body\n)", "1",
       "expected success; status=ExitStatus(ExitStatus(1)) stderr=no body\n"},
      {"file nothing scheduled", message_file_body_accepted, "", "", "0",
       "expected scheduled status; stderr="},
      {"mangled rejected", positional_mangled_body_rejected, "",
       R"(NEW-ALARM-INVALID MSYS-mangled body\n)", "2", std::nullopt},
      {"mangled word alone", positional_mangled_body_rejected, "", "MSYS-mangled", "1",
       std::nullopt},
      {"invalid word alone", positional_mangled_body_rejected, "", "NEW-ALARM-INVALID", "2",
       std::nullopt},
      {"mangled but exit 0", positional_mangled_body_rejected, "", R"(MSYS-mangled\n)", "0",
       "expected non-zero exit; stderr=MSYS-mangled\n"},
      {"rejected without diagnostic", positional_mangled_body_rejected, "", "msys-MANGLED", "2",
       "expected rejection diagnostic; stderr=msys-MANGLED"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Declared inside the loop body, so these overrides end with the row and the next one sets its
    // own three values.
    const ::test_support::ScopedEnv out("TOOL_DOUBLE_STDOUT", std::string(row.stdout_text));
    const ::test_support::ScopedEnv err("TOOL_DOUBLE_STDERR", std::string(row.stderr_text));
    const ::test_support::ScopedEnv status("TOOL_DOUBLE_STATUS", std::string(row.status));
    EXPECT_EQ(run_scenario(row.scenario), row.expected);
    // Holds for the aborting rows too: the abort is an exception, so unwinding has to remove the
    // sandbox.
    EXPECT_TRUE(base_is_empty());
  }
}

// The double writes what it received to the record file: each argument followed by a NUL, then the
// line --stdin--, then the bytes of its standard input.
TEST_F(AgainstToolDouble, PassesArgumentsAndInputUnchanged) {
  using namespace std::string_literals;
  const ::test_support::ScopedEnv status("TOOL_DOUBLE_STATUS", "0");
  const ::test_support::ScopedEnv scheduled("TOOL_DOUBLE_STDERR", "NEW-ALARM-SCHEDULED");

  EXPECT_EQ(run_scenario(stdin_body_accepted), std::nullopt);
  // The s suffix keeps the embedded NULs; a plain literal converted to std::string would stop
  // after new-alarm. The body arrives with no line feed added.
  EXPECT_EQ(read_file(m_record), "new-alarm\0test-id\0+1h\0--stdin--\nstdin reminder body"s);

  EXPECT_EQ(run_scenario(message_file_body_accepted), std::nullopt);
  // The message file's path is not known in advance, so the record is checked from both ends and
  // the path is taken from the middle.
  const std::string record = read_file(m_record);
  const std::string fixed = "new-alarm\0test-id\0+1h\0--message-file\0"s;
  ASSERT_EQ(record.compare(0, fixed.size(), fixed), 0) << record;
  // The leading NUL ends the path argument. Nothing after the marker line means the tool got an
  // empty standard input.
  const std::string tail = "\0--stdin--\n"s;
  // Strictly greater leaves at least one byte for the path and keeps the unsigned subtractions
  // below from wrapping around.
  ASSERT_GT(record.size(), fixed.size() + tail.size());
  ASSERT_EQ(record.substr(record.size() - tail.size()), tail) << record;
  const fs::path message_file =
      fs::u8path(record.substr(fixed.size(), record.size() - fixed.size() - tail.size()));
  EXPECT_EQ(message_file.filename(), "msg.txt");
  // msg.txt lies directly in a scratch directory, which in turn lies directly in the fixture's
  // base.
  EXPECT_EQ(message_file.parent_path().parent_path(), m_base.path());
  EXPECT_FALSE(fs::exists(message_file));

  // Replaces the values set above for the same variables. Locals are destroyed in reverse order,
  // so these end before the older ones.
  const ::test_support::ScopedEnv rejected("TOOL_DOUBLE_STATUS", "2");
  const ::test_support::ScopedEnv invalid("TOOL_DOUBLE_STDERR", "NEW-ALARM-INVALID");
  EXPECT_EQ(run_scenario(positional_mangled_body_rejected), std::nullopt);
  // The body comes after --, and its blanks do not split it into several arguments.
  EXPECT_EQ(read_file(m_record),
            "new-alarm\0test-id\0+1h\0--\0C:/Program Files/Git/gsd-plan-phase 19\0--stdin--\n"s);
  EXPECT_TRUE(base_is_empty());
}

#endif  // TOOL_DOUBLE_EXE

// The expected failure is the way to see the file: the echo program exits with 1 and puts the
// file's content on standard error, which the abort message quotes. A carriage return or a second
// line feed would show up in it.
TEST_F(IntakeScenario, MessageFileHoldsTheBodyWithOneLineFeed) {
  const ::test_support::ScopedEnv lookup("TOOL_BIN_EXE_vesk", std::string(MESSAGE_FILE_ECHO_EXE));
  EXPECT_EQ(run_scenario(message_file_body_accepted),
            "expected success; status=ExitStatus(ExitStatus(1)) stderr=reminder from file\n");
  EXPECT_TRUE(base_is_empty());
}

TEST_F(IntakeScenario, ToolThatCannotStartAbortsWithSpawn) {
  // A regular file passes the lookup, but it is no program.
  const fs::path not_a_program = m_records.path() / "vesk.exe";
  // The temporary stream is closed at the end of this statement, so the content is written out
  // before the check starts.
  std::ofstream(not_a_program, std::ios::binary) << "not a program";
  const ::test_support::ScopedEnv lookup("TOOL_BIN_EXE_vesk", utf8(not_a_program));
  const std::optional<std::string> message = run_scenario(stdin_body_accepted);
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(message.has_value());
  // rfind with position 0 tests the start only; the text after the prefix is left open.
  EXPECT_EQ(message->rfind("spawn vesk: ", 0), 0u) << *message;
  EXPECT_TRUE(base_is_empty());
}

// The scenarios against the real tool, found beside this test executable.
class AgainstVesk : public IntakeScenario {
 protected:
  ::test_support::ScopedEnv m_lookup{"TOOL_BIN_EXE_vesk", std::nullopt};
};

constexpr Scenario all_scenarios[] = {stdin_body_accepted, message_file_body_accepted,
                                      positional_mangled_body_rejected};

TEST_F(AgainstVesk, AllThreeScenariosPass) {
  for (const Scenario scenario : all_scenarios) {
    EXPECT_EQ(run_scenario(scenario), std::nullopt);
  }
  EXPECT_TRUE(base_is_empty());
}

// Starts six threads, two for each check, so a check also meets a second copy of itself: i = 1 and
// i = 4 both pick message_file_body_accepted.
TEST_F(AgainstVesk, ScenariosRunningAtOnceShareNothing) {
  // One slot per thread, sized before the first thread starts. The vector does not grow
  // afterwards, so each thread writes its own element without a lock; a passing check leaves
  // nullopt.
  std::vector<std::optional<std::string>> messages(std::size(all_scenarios) * 2);
  {
    // The jthreads join when this vector leaves the block, so no thread is still writing when the
    // messages are read.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      threads.emplace_back([&messages, i] {
        // An exception leaving a thread's function calls std::terminate, so the abort is caught
        // inside the thread.
        try {
          all_scenarios[i % std::size(all_scenarios)]();
        } catch (const runner::TestAbort& abort) {
          messages[i] = abort.message();
        }
      });
    }
  }
  for (const std::optional<std::string>& message : messages) {
    EXPECT_EQ(message, std::nullopt);
  }
  EXPECT_TRUE(base_is_empty());
}

// The catalogue's recorded positions are fixed when the program is built; reading the source
// here keeps them from drifting away from the names.
TEST(IntakeCatalogue, ListsTheThreeIntegrationTestsAtTheirNames) {
  const runner::TestCatalogue catalogue = runner::program_catalogue();
  // In the catalogue's order, which is alphabetical here and not the order of the declarations in
  // the header.
  const std::string_view names[] = {"message_file_body_accepted",
                                    "positional_mangled_body_rejected", "stdin_body_accepted"};
  // Fatal, because the loop uses one index for both lists.
  ASSERT_EQ(catalogue.size(), std::size(names));

  // Needs the source tree at run time, at the path PROJECT_SOURCE_DIR had when this was built.
  const fs::path source = fs::path(PROJECT_SOURCE_DIR) / "tests" / "new_alarm_intake.cpp";
  const std::string source_text = read_file(source);
  ASSERT_FALSE(source_text.empty()) << source;
  // make_preferred gives the platform's separators: tests\new_alarm_intake.cpp on Windows,
  // unchanged on POSIX systems.
  const std::string source_path = fs::path("tests/new_alarm_intake.cpp").make_preferred().string();

  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const runner::TestEntry& entry = catalogue[i];
    SCOPED_TRACE(std::string(names[i]));
    EXPECT_EQ(entry.descriptor.name, names[i]);
    EXPECT_EQ(entry.descriptor.source_path, source_path);
    EXPECT_EQ(::test_support::check_test_position(source_text, entry.descriptor), std::nullopt);
    EXPECT_FALSE(entry.descriptor.ignore);
    EXPECT_EQ(entry.descriptor.ignore_message, std::nullopt);
    EXPECT_EQ(entry.descriptor.expectation, runner::AbortExpectation{});
    EXPECT_FALSE(entry.descriptor.fails_to_build);
    EXPECT_FALSE(entry.descriptor.build_only);
    EXPECT_EQ(entry.descriptor.kind, runner::TestKind::Integration);
    EXPECT_FALSE(entry.is_benchmark());
    ASSERT_NE(entry.test, nullptr);
  }
}

// The catalogue's entry functions run the scenarios: a tool that fails makes the entry abort
// with the scenario's message, a well-behaved one makes it return success.
TEST_F(AgainstVesk, EntryFunctionsRunTheScenarioOfTheirName) {
  // The loop alone would accept an empty catalogue; ListsTheThreeIntegrationTestsAtTheirNames
  // fixes the count.
  for (const runner::TestEntry& entry : runner::program_catalogue()) {
    SCOPED_TRACE(std::string(entry.descriptor.name));
    EXPECT_EQ(entry.test(), std::nullopt);
  }
  EXPECT_TRUE(base_is_empty());
}

}  // namespace
}  // namespace intake
