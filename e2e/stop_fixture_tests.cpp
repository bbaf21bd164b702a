// A test program on the runner library whose tests end the process early while another test
// runs a tool in a scratch directory; run end to end by e2e/stop_cases.sh (and one that fails
// with a message, for e2e/ci_report_cases.sh). Each is ignored, so only a run that names it
// starts it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <variant>

#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "runner/exec/test_registry.hpp"
#include "toolcheck/must_succeed.hpp"
#include "toolcheck/scratch_dir.hpp"
#include "toolrun/tool_command.hpp"

namespace {

// True once a file shows up in HANG_PID_DIR (the tool of `runs_a_tool` has started), or after
// 30 s.
void wait_for_a_tool() {
  const auto dir = platform::get_env("HANG_PID_DIR");
  if (!dir) {
    return;
  }
  const std::filesystem::path path = platform::path_from_os_string(*dir);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::error_code error;
  while (std::filesystem::is_empty(path, error) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// Runs STOP_TOOL (a tool that never ends) with its home in a scratch directory.
RUNNER_TEST(runs_a_tool, runner::ignore) {
  const toolcheck::ScratchDir scratch = toolcheck::must_succeed(toolcheck::ScratchDir::create());
  const auto tool = platform::get_env("STOP_TOOL");
  if (!tool) {
    return;
  }
  static_cast<void>(
      toolrun::ToolCommand(platform::path_from_os_string(*tool)).env("HOME", scratch.path()).run());
}

// Runs a tool that asks on the terminal (/dev/tty); it must fail at once for want of one, at a
// terminal as in CI, and never wait there (the driver bounds the run).
RUNNER_TEST(asks_on_the_terminal, runner::ignore) {
  const auto ran = toolrun::ToolCommand("/bin/sh")
                       .args({"-c", "read answer </dev/tty && echo \"answered $answer\""})
                       .run();
  const auto* output = std::get_if<toolrun::ToolOutput>(&ran);
  if (output == nullptr || output->success() || output->status >= 128) {
    runner::abort_test(
        "the tool did not fail at once: status " +
        (output != nullptr ? std::to_string(output->status) : std::string("none")) +
        (output != nullptr ? ", " + output->stdout_bytes + output->stderr_bytes : std::string()));
  }
}

RUNNER_TEST(exits, runner::ignore) {
  wait_for_a_tool();
  std::exit(0);  // NOLINT(concurrency-mt-unsafe): the exit mid-run is what the case is about
}

// mingw-w64's C runtime (msvcrt) has no quick_exit; the Universal CRT has.
#if !defined(_WIN32) || defined(_UCRT)
RUNNER_TEST(quick_exits, runner::ignore) {
  wait_for_a_tool();
  std::quick_exit(0);  // NOLINT(concurrency-mt-unsafe): as above
}
#endif

// Writes to standard output without end (with --nocapture, straight through the runner's
// stream lock), so a reader that does not read blocks it and every report write after it.
RUNNER_TEST(floods, runner::ignore) {
  wait_for_a_tool();
  const std::string line(1023, 'x');
  for (;;) {
    std::cout << line << '\n' << std::flush;
  }
}

// Aborts, but not with the text it expects: a failure that carries the runner's own message,
// for the report file and annotation cases (e2e/ci_report_cases.sh).
RUNNER_TEST(aborts_with_other_text, runner::ignore, runner::should_abort("the wanted text")) {
  std::cout << "before the abort\n";
  runner::abort_test("other text, 100%: a\nb");
}
