#include "tests/new_alarm_intake.hpp"

#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/fs.hpp"
#include "platform/os_error.hpp"
#include "platform/utf8.hpp"
#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "runner/exec/test_registry.hpp"
#include "tests/must_succeed.hpp"
#include "tests/sandbox_home.hpp"
#include "tests/scratch_dir.hpp"
#include "toolrun/tool_command.hpp"

namespace intake {
namespace {

std::string exit_status(std::uint32_t code) {
  return "ExitStatus(ExitStatus(" + std::to_string(code) + "))";
}

toolrun::ToolOutput run_tool(const toolrun::ToolCommand& command,
                             std::source_location where = std::source_location::current()) {
  auto result = command.run();
  if (const auto* error = std::get_if<std::error_code>(&result)) {
    runner::abort_test("spawn vesk: " + platform::debug_string(*error), where);
  }
  return std::move(std::get<toolrun::ToolOutput>(result));
}

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

void stdin_body_accepted() {
  const ScratchDir scratch = must_succeed(ScratchDir::create());
  const toolrun::ToolOutput output = run_tool(build_sandbox(scratch.path())
                                                  .args({"new-alarm", "test-id", "+1h"})
                                                  .input("stdin reminder body"));
  const std::string stdout_text = platform::repair_utf8(output.stdout_bytes);
  const std::string stderr_text = platform::repair_utf8(output.stderr_bytes);

  if (!output.success()) {
    runner::abort_test("expected success; status=" + exit_status(output.status) +
                       " stdout=" + stdout_text + " stderr=" + stderr_text);
  }
  if (!contains(stderr_text, "NEW-ALARM-SCHEDULED")) {
    runner::abort_test("expected scheduled status; stderr=" + stderr_text);
  }
}

void message_file_body_accepted() {
  const ScratchDir scratch = must_succeed(ScratchDir::create());
  const std::filesystem::path message_file = scratch.path() / "msg.txt";
  must_succeed(platform::write_file(message_file, "reminder from file\n"));
  const toolrun::ToolOutput output =
      run_tool(build_sandbox(scratch.path())
                   .args({"new-alarm", "test-id", "+1h", "--message-file"})
                   .arg(message_file));
  const std::string stderr_text = platform::repair_utf8(output.stderr_bytes);

  if (!output.success()) {
    runner::abort_test("expected success; status=" + exit_status(output.status) +
                       " stderr=" + stderr_text);
  }
  if (!contains(stderr_text, "NEW-ALARM-SCHEDULED")) {
    runner::abort_test("expected scheduled status; stderr=" + stderr_text);
  }
}

void positional_mangled_body_rejected() {
  const ScratchDir scratch = must_succeed(ScratchDir::create());
  // What a POSIX-emulation shell makes of "/gsd-plan-phase 19": the slash-led word is taken
  // for a path and prefixed with the shell's own installation directory.
  const toolrun::ToolOutput output =
      run_tool(build_sandbox(scratch.path())
                   .args({"new-alarm", "test-id", "+1h", "--",
                          "C:/Program Files/Git/gsd-plan-phase 19"}));
  const std::string stderr_text = platform::repair_utf8(output.stderr_bytes);

  if (output.success()) {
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
