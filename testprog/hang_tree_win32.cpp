// A tool that starts a child of its own and then never ends: the child is `hang.exe` from the
// same directory, started plainly (inheriting our job, environment and standard handles), so a
// test can tell whether a deadline ends what a tool started too: while the child lives, a reader
// of the tool's output pipes sees no end. Both write their process id into HANG_PID_DIR. With
// HANG_TREE_BREAKAWAY set the child is started with CREATE_BREAKAWAY_FROM_JOB; when that start
// fails, the tool writes "breakaway refused: <error>" to standard error and exits with 3. With
// HANG_TREE_EXIT set the tool exits at once instead, and its child holds its output pipes.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/current_exe.hpp"
#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "platform/process.hpp"

int main() {
  const std::optional<std::filesystem::path> self = platform::current_exe();
  if (!self) {
    return 1;
  }
  const std::wstring child = (self->parent_path() / "hang.exe").wstring();
  std::wstring command_line = L"\"" + child + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const bool breakaway = platform::get_env("HANG_TREE_BREAKAWAY").has_value();
  if (!CreateProcessW(child.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      breakaway ? CREATE_BREAKAWAY_FROM_JOB : 0, nullptr, nullptr, &startup,
                      &info)) {
    if (breakaway) {
      std::fprintf(stderr, "breakaway refused: %lu\n", GetLastError());
      return 3;
    }
    return 1;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  if (const auto dir = platform::get_env("HANG_PID_DIR")) {
    const std::filesystem::path path = platform::path_from_os_string(*dir);
    std::ofstream(path / std::to_string(platform::current_process_id()));
  }
  if (platform::get_env("HANG_TREE_EXIT")) {
    return 0;
  }
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}
