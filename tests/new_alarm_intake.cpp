#include "tests/new_alarm_intake.hpp"

#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/utf8.hpp"
#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_registry.hpp"
#include "runner/test.hpp"
#include "tests/sandbox_home.hpp"
#include "toolcheck/result.hpp"
#include "toolcheck/scratch.hpp"
#include "toolcheck/tool.hpp"

// The scenarios word their own failures, as the intake always has; the kit only runs the tool
// and holds its scratch.

namespace intake {
namespace {

std::string exit_status(std::uint32_t code) {
  return "ExitStatus(ExitStatus(" + std::to_string(code) + "))";
}

// Runs the sandboxed tool. A tool that cannot be started fails the test with "spawn vesk: "
// and the OS error, reported at the scenario's line, which is where the intake has always
// reported it.
toolcheck::Result run_tool(const toolcheck::Tool& tool,
                           std::source_location where = std::source_location::current()) {
  return tool.run(where);
}

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

void stdin_body_accepted() {
  const toolcheck::Scratch scratch;
  const toolcheck::Result vesk_run = run_tool(build_sandbox(scratch.path())
                                                  .args({"new-alarm", "test-id", "+1h"})
                                                  .input("stdin reminder body"));
  const std::string stdout_text = platform::repair_utf8(vesk_run.out());
  const std::string stderr_text = platform::repair_utf8(vesk_run.err());

  if (!vesk_run.success()) {
    runner::abort_test("expected success; status=" + exit_status(vesk_run.status()) +
                       " stdout=" + stdout_text + " stderr=" + stderr_text);
  }
  if (!contains(stderr_text, "NEW-ALARM-SCHEDULED")) {
    runner::abort_test("expected scheduled status; stderr=" + stderr_text);
  }
}

void message_file_body_accepted() {
  const toolcheck::Scratch scratch;
  const std::filesystem::path message_file =
      scratch.write_file(std::filesystem::path("msg.txt"), "reminder from file\n");
  const toolcheck::Result vesk_run =
      run_tool(build_sandbox(scratch.path())
                   .args({"new-alarm", "test-id", "+1h", "--message-file"})
                   .arg(message_file));
  const std::string stderr_text = platform::repair_utf8(vesk_run.err());

  if (!vesk_run.success()) {
    runner::abort_test("expected success; status=" + exit_status(vesk_run.status()) +
                       " stderr=" + stderr_text);
  }
  if (!contains(stderr_text, "NEW-ALARM-SCHEDULED")) {
    runner::abort_test("expected scheduled status; stderr=" + stderr_text);
  }
}

void positional_mangled_body_rejected() {
  const toolcheck::Scratch scratch;
  // What a POSIX-emulation shell makes of "/gsd-plan-phase 19": the slash-led word is taken
  // for a path and prefixed with the shell's own installation directory.
  const toolcheck::Result vesk_run = run_tool(
      build_sandbox(scratch.path())
          .args({"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"}));
  const std::string stderr_text = platform::repair_utf8(vesk_run.err());

  if (vesk_run.success()) {
    runner::abort_test("expected non-zero exit; stderr=" + stderr_text);
  }
  if (!contains(stderr_text, "MSYS-mangled") && !contains(stderr_text, "NEW-ALARM-INVALID")) {
    runner::abort_test("expected rejection diagnostic; stderr=" + stderr_text);
  }
}

}  // namespace intake

// The catalogue of new_alarm_intake: each test runs the scenario of its name. A test's name
// must follow its marker's parenthesis directly; the recorded positions are checked against
// this file by the intake tests.
namespace intake::catalogue {

RUNNER_TEST(message_file_body_accepted, runner::integration_test) {
  intake::message_file_body_accepted();
}

RUNNER_TEST(positional_mangled_body_rejected, runner::integration_test) {
  intake::positional_mangled_body_rejected();
}

RUNNER_TEST(stdin_body_accepted, runner::integration_test) { intake::stdin_body_accepted(); }

}  // namespace intake::catalogue
