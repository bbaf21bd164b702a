// A test program on the runner library whose tool exits at once and leaves a child holding its
// standard output, run end to end by e2e/held_stream_cases.sh: only the tool run's deadline can
// end each check. HELD_STREAM_TOOL names the tool (hang_tree, which the driver tells to exit).
// Under Wine the child may hold a file in the tool's home instead (no pipe): the check is judged
// by the tool's status and the home goes with the scratch.
#include <chrono>

#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "toolcheck/scratch.hpp"
#include "toolcheck/tool.hpp"

namespace {

toolcheck::Tool held_stream_tool() {
  const auto tool = platform::get_env("HELD_STREAM_TOOL");
  if (!tool) {
    runner::abort_test("HELD_STREAM_TOOL is not set");
  }
  return toolcheck::Tool(platform::path_from_os_string(*tool));
}

// With a time limit of its own.
RUNNER_TEST(held_stream_own_limit, runner::ignore) {
  held_stream_tool().time_limit(std::chrono::seconds(1)).run().expect_success();
}

// With none: TOOLCHECK_TIME_LIMIT gives it one.
RUNNER_TEST(held_stream_run_limit, runner::ignore) { held_stream_tool().run().expect_success(); }

// The tool leaves a child holding a file in its home (HANG_TREE_LEAVE, HANG_HOLD_FILE).
RUNNER_TEST(held_file_left, runner::ignore) {
  const toolcheck::Scratch scratch;
  held_stream_tool().home(scratch).run().expect_success();
}

}  // namespace
