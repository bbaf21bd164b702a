// Never ends on its own (and never reads its input): the subject of the time-limit test and of
// the stop-signal tests. With HANG_PID_DIR set it first creates an empty file named after its
// process id there, so a test can tell whether it outlived the runner.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "platform/process.hpp"

int main() {
  if (const auto dir = platform::get_env("HANG_PID_DIR")) {
    const std::filesystem::path path = platform::path_from_os_string(*dir);
    std::ofstream(path / std::to_string(platform::current_process_id()));
  }
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}
