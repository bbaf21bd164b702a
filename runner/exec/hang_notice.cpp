/*
 * Works out when the hang notice falls due and words its line, from arguments alone: callers read
 * the clock and do the writing.
 */
#include "runner/exec/hang_notice.hpp"

#include <algorithm>

namespace runner {

std::chrono::milliseconds hang_notice_delay(std::uint64_t seconds) {
  const auto limit = std::chrono::milliseconds(seconds * 1000);
  const auto five_before = limit - std::chrono::seconds(5);
  const auto ninety_percent = std::chrono::milliseconds(seconds * 900);
  // The two meet at 50 s: a limit of 60 s gives 55 s over 54 s, one of 10 s gives 9 s over 5 s.
  return std::max(five_before, ninety_percent);
}

std::string hang_notice_line(std::uint64_t run_limit_seconds, std::span<const RunningFor> running) {
  std::string line =
      "note: TEST_TIMEOUT of " + std::to_string(run_limit_seconds) + " s nearly reached; ";
  if (running.empty()) {
    return line + "no test is running\n";
  }
  line += "tests still running: ";
  for (std::size_t i = 0; i < running.size(); ++i) {
    // Integer division cuts: 54987 ms gives 549 tenths, printed as 54.9.
    const auto tenths =
        std::chrono::duration_cast<std::chrono::milliseconds>(running[i].elapsed).count() / 100;
    line += (i == 0 ? "" : ", ") + std::string(running[i].name) + " (" +
            std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s)";
  }
  return line + "\n";
}

}  // namespace runner
