#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// A notice given once, shortly before an outside time limit on the whole run (TEST_TIMEOUT)
// ends the process, so its log names the tests that hang.
struct HangNotice {
  std::chrono::steady_clock::time_point at;
  std::uint64_t run_limit_seconds = 0;
  // Takes the notice's one line; standard error in the product.
  std::function<void(std::string_view)> write;
};

// How long after the run's start the notice is due for a limit of `seconds`: five seconds
// before the limit, or at 90 % of it when that is later (short limits).
std::chrono::milliseconds hang_notice_delay(std::uint64_t seconds);

// A tool a running test waits on: its command line as the kit's messages show it, its pid.
struct RunningToolFor {
  std::string_view command_line;
  std::uint64_t pid = 0;
  std::chrono::nanoseconds elapsed;
};

struct RunningFor {
  std::string_view name;
  std::chrono::nanoseconds elapsed;
  std::vector<RunningToolFor> tools;
};

// "note: TEST_TIMEOUT of <n> s nearly reached; tests still running: a (55.0 s; running
// `tool --flag` pid 4242 for 54.9 s), b (3.1 s; running no tool)\n", a test's tools in the order
// they started, separated by "; "; or "...; no test is running\n". Times have one decimal,
// rounded down.
std::string hang_notice_line(std::uint64_t run_limit_seconds, std::span<const RunningFor> running);

}  // namespace runner
