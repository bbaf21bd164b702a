// A test program on the runner library for deadlines and serial tests, run end to end by
// e2e/deadline_cases.sh and the e2e cases of CMakeLists.txt.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "toolcheck/must_succeed.hpp"
#include "toolcheck/scratch_dir.hpp"
#include "toolrun/tool_command.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Runs DEADLINE_TOOL (a tool that never ends) with its home in a scratch directory, and takes
// whatever its end is: only a deadline can end this test.
void run_the_tool() {
  const toolcheck::ScratchDir scratch = toolcheck::must_succeed(toolcheck::ScratchDir::create());
  const auto tool = platform::get_env("DEADLINE_TOOL");
  if (!tool) {
    runner::abort_test("DEADLINE_TOOL is not set");
  }
  static_cast<void>(
      toolrun::ToolCommand(platform::path_from_os_string(*tool)).env("HOME", scratch.path()).run());
}

// The serial tests' view of each other: the tests running now, and whether the serial one is.
std::atomic<int> running_now{0};
std::atomic<bool> serial_running{false};

class Running {
 public:
  Running() { ++running_now; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() { --running_now; }
};

std::atomic<int> arrived{0};

// A test that must run beside another one: it waits (bounded) until `arrivals` tests have
// arrived, its partner among them, and fails if the serial test runs meanwhile. The five
// serial_ tests are run together, in order.
void overlaps_another(int arrivals) {
  const Running running;
  ++arrived;
  const auto give_up = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    if (serial_running.load()) {
      runner::abort_test("ran beside the serial test");
    }
    if (arrived.load() >= arrivals) {
      return;
    }
    if (Clock::now() > give_up) {
      runner::abort_test("no other test ran beside this one");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

RUNNER_TEST(hangs_in_a_tool, runner::unit_test, runner::ignore) { run_the_tool(); }

RUNNER_TEST(passes_at_once, runner::unit_test) {}

// hangs_in_a_tool for a driver that runs every listed test (CTest): not ignored, and passes at
// once unless DEADLINE_TOOL is set.
RUNNER_TEST(hangs_in_a_tool_if_given_one) {
  if (platform::get_env("DEADLINE_TOOL")) {
    run_the_tool();
  }
}

// Sorted by name, the serial test stands between two pairs that must each run together.
RUNNER_TEST(serial_a_beside) { overlaps_another(2); }
RUNNER_TEST(serial_b_beside) { overlaps_another(2); }

// Holds the run for a while, long enough for a test started beside it to show.
RUNNER_TEST(serial_c_alone, runner::serial) {
  const Running running;
  serial_running.store(true);
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  while (Clock::now() < until) {
    if (running_now.load() != 1) {
      serial_running.store(false);
      runner::abort_test("another test ran beside the serial one");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  serial_running.store(false);
}

RUNNER_TEST(serial_d_beside) { overlaps_another(4); }
RUNNER_TEST(serial_e_beside) { overlaps_another(4); }
