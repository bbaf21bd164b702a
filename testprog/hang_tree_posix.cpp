// A tool that starts a child of its own and then never ends: the child is `hang` from the same
// directory, started plainly (same process group, same environment), so a test can tell whether
// a stop ends what a tool started too. With HANG_TREE_SETSID set the child starts a session of
// its own instead, out of the tool's process group, as a daemon does. Both write their process
// id into HANG_PID_DIR. With HANG_TREE_EXIT set the tool exits at once instead, and its child
// holds its output pipes.
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/current_exe.hpp"
#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "platform/process.hpp"

extern char** environ;

int main() {
  const std::optional<std::filesystem::path> self = platform::current_exe();
  if (!self) {
    return 1;
  }
  const std::string child = (self->parent_path() / "hang").string();
  char* argv[] = {const_cast<char*>(child.c_str()), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (platform::get_env("HANG_TREE_SETSID")) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  }
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, child.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    return 1;
  }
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
