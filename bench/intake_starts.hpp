#pragma once

// What the intake floors share: the intake's three starts of the tool, and one start with its
// three streams piped. POSIX only, like the floors.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace bench {

struct Start {
  std::vector<std::string> args;  // after the program; "HOME/" names a file in the home
  std::string input;
};

// The intake's checks, in its order; they answer 0, 0 and 2.
inline std::array<Start, 3> intake_starts() {
  return {
      Start{{"new-alarm", "test-id", "+1h"}, "stdin reminder body"},
      Start{{"new-alarm", "test-id", "+1h", "--message-file", "HOME/msg.txt"}, ""},
      Start{{"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"}, ""}};
}

inline constexpr std::array<int, 3> intake_statuses = {0, 0, 2};

[[noreturn]] inline void fail(const char* what) {
  std::perror(what);
  std::exit(1);  // NOLINT(concurrency-mt-unsafe): a benchmark ends at its first fault
}

struct Started {
  pid_t pid;
  int out;  // the read ends of the tool's standard output and standard error
  int err;
};

// Starts `tool` for `start` in `home` (HOME, USERPROFILE and VORN_HOME point there), its input
// written and closed. The input is a few bytes: one write fits the pipe, and a tool that left
// early only makes it fail (the caller ignores SIGPIPE).
inline Started start_in_home(const char* tool, const std::string& home, Start start) {
  std::vector<std::string> words{tool};
  for (std::string& arg : start.args) {
    if (arg.starts_with("HOME/")) {
      arg.replace(0, 4, home);
    }
    words.push_back(arg);
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> own = {"HOME=" + home, "USERPROFILE=" + home,
                                  "VORN_HOME=" + home + "/vorn"};
  std::vector<char*> envp;
  // The inherited values of the three variables go: getenv takes the first of two entries, and
  // a tool that found the caller's home would fail at once and make this no floor at all.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (!text.starts_with("HOME=") && !text.starts_with("USERPROFILE=") &&
        !text.starts_with("VORN_HOME=")) {
      envp.push_back(*entry);
    }
  }
  for (std::string& entry : own) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);

  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    fail("pipe2");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = 0;
  if (posix_spawn(&pid, tool, &actions, nullptr, argv.data(), envp.data()) != 0) {
    fail("posix_spawn");
  }
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!start.input.empty()) {
    (void)!write(in[1], start.input.data(), start.input.size());
  }
  close(in[1]);
  return {pid, out[0], err[0]};
}

// Waits for the tool; its exit status, -1 for a signal.
inline int exit_status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
