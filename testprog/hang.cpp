// Never ends on its own (and never reads its input): the subject of the time-limit test and of
// the stop-signal tests. With HANG_PID_DIR set it first creates an empty file named after its
// process id there, so a test can tell whether it outlived the runner. With HANG_HOLD_FILE set it
// also keeps a file of that name open in its home (HOME), as a tool writing its data would, so
// a test can tell whether the home's removal waits for the tool's end.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "platform/process.hpp"

int main() {
  std::ofstream held;
  if (const auto name = platform::get_env("HANG_HOLD_FILE")) {
    if (const auto home = platform::get_env("HOME")) {
      held.open(platform::path_from_os_string(*home) / platform::path_from_os_string(*name));
    }
  }
  if (const auto dir = platform::get_env("HANG_PID_DIR")) {
    const std::filesystem::path path = platform::path_from_os_string(*dir);
    std::ofstream(path / std::to_string(platform::current_process_id()));
  }
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}
