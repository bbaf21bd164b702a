/*
 * Works out when the notice of a nearly reached run limit is due and builds its single line of
 * text.
 */
#include "runner/exec/hang_notice.hpp"

#include <algorithm>

namespace runner {
namespace {

// "55.0": one decimal, rounded down.
std::string tenths_of_seconds(std::chrono::nanoseconds elapsed) {
  // Integer division drops the rest: 54,987 ms gives 549 tenths, shown as "54.9".
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

std::chrono::milliseconds hang_notice_delay(std::uint64_t seconds) {
  const auto limit = std::chrono::milliseconds(seconds * 1000);
  // Negative for limits under five seconds, where the 90 % value wins below.
  const auto five_before = limit - std::chrono::seconds(5);
  const auto ninety_percent = std::chrono::milliseconds(seconds * 900);
  // The two meet at 50 s: a limit of 300 s gives 295 s, one of 10 s gives 9 s.
  return std::max(five_before, ninety_percent);
}

std::string hang_notice_line(std::uint64_t run_limit_seconds, std::span<const RunningFor> running) {
  std::string line =
      "note: TEST_TIMEOUT of " + std::to_string(run_limit_seconds) + " s nearly reached; ";
  if (running.empty()) {
    return line + "no test is running\n";
  }
  line += "tests still running: ";
  // The parenthesis opened for a test stays open until its tools, or the lack of them, are
  // written.
  for (std::size_t i = 0; i < running.size(); ++i) {
    line += (i == 0 ? "" : ", ") + std::string(running[i].name) + " (" +
            tenths_of_seconds(running[i].elapsed) + " s";
    if (running[i].tools.empty()) {
      line += "; running no tool";
    }
    for (const RunningToolFor& tool : running[i].tools) {
      line += "; running `" + std::string(tool.command_line) + "` pid " + std::to_string(tool.pid) +
              " for " + tenths_of_seconds(tool.elapsed) + " s";
    }
    line += ")";
  }
  return line + "\n";
}

}  // namespace runner
