// A tool that starts a child of its own and then never ends: the child is `hang.exe` from the
// same directory, started plainly (inheriting our job, environment and standard handles), so a
// test can tell whether a deadline ends what a tool started too: while the child lives, a reader
// of the tool's output pipes sees no end. Both write their process id into HANG_PID_DIR. With
// HANG_TREE_BREAKAWAY set the child is started with CREATE_BREAKAWAY_FROM_JOB; when that start
// fails, the tool writes "breakaway refused: <error>" to standard error and exits with 3. With
// HANG_TREE_EXIT set the tool exits at once instead, and its child holds its output pipes. With
// HANG_TREE_LEAVE=<status> the child's standard handles are NUL, inherited alone (no pipe shows
// it), and the tool exits with that status once the child holds its file (HANG_HOLD_FILE in
// HOME), leaving it behind holding only that.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  PROCESS_INFORMATION info{};
  const bool breakaway = platform::get_env("HANG_TREE_BREAKAWAY").has_value();
  const std::optional<std::string> leave = platform::get_env("HANG_TREE_LEAVE");
  DWORD flags = breakaway ? CREATE_BREAKAWAY_FROM_JOB : 0;
  // Left: NUL as each standard handle, named alone in the handle list, so the tool's pipes stay
  // out of the child even where a plain start would hand it the parent's standard handles.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE nul = INVALID_HANDLE_VALUE;
  std::string attribute_storage;
  if (leave) {
    nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inheritable, OPEN_EXISTING, 0, nullptr);
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attribute_storage.resize(size);
    startup.lpAttributeList =
        reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
    if (nul == INVALID_HANDLE_VALUE ||
        !InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) ||
        !UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   &nul, sizeof nul, nullptr, nullptr)) {
      return 1;
    }
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul;
    startup.StartupInfo.hStdOutput = nul;
    startup.StartupInfo.hStdError = nul;
    startup.StartupInfo.cb = sizeof startup;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  if (!CreateProcessW(child.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      nullptr, &startup.StartupInfo, &info)) {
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
  if (leave) {
    const auto home = platform::get_env("HOME");
    const auto name = platform::get_env("HANG_HOLD_FILE");
    if (!home || !name) {
      return 1;
    }
    const std::filesystem::path held =
        platform::path_from_os_string(*home) / platform::path_from_os_string(*name);
    std::error_code error;
    for (int round = 0; round < 3000 && !std::filesystem::exists(held, error); ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::atoi(leave->c_str());
  }
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}
