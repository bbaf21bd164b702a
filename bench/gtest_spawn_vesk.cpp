// The three intake checks reduced to what GoogleTest alone would do: spawn vesk in a fresh
// home with all three streams piped, feed its input, drain both outputs, wait for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

struct Ran {
  int status = -1;
  std::string err;
};

// Arguments that begin with "HOME/" name files in the fresh home.
Ran run_vesk(std::vector<std::string> args, const std::string& input) {
  char dir_template[] = "/tmp/gtest_vesk_XXXXXX";
  const std::string home = mkdtemp(dir_template);
  // The least home that vesk accepts, so that the tool does the same work as in the checks.
  std::filesystem::create_directories(home + "/.claude");
  std::filesystem::create_directories(home + "/vorn");
  std::ofstream(home + "/.claude/settings.json") << "{}";
  std::ofstream(home + "/msg.txt") << "reminder from file\n";
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (!entry.starts_with("HOME=") && !entry.starts_with("VORN_HOME=")) {
      env_text.emplace_back(entry);
    }
  }
  env_text.push_back("HOME=" + home);
  env_text.push_back("VORN_HOME=" + home + "/vorn");
  std::vector<char*> envp;
  for (std::string& e : env_text) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  for (std::string& a : args) {
    if (a.starts_with("HOME/")) {
      a.replace(0, 4, home);
    }
  }
  args.insert(args.begin(), VESK_EXE);
  std::vector<char*> argv;
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  int in[2], out[2], err[2];
  EXPECT_EQ(pipe2(in, O_CLOEXEC) | pipe2(out, O_CLOEXEC) | pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!input.empty()) {
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  }
  close(in[1]);

  Ran ran;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0 && poll(fds, 2, -1) > 0) {
    for (pollfd& fd : fds) {
      if (fd.fd >= 0 && fd.revents != 0) {
        const ssize_t n = read(fd.fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fd.fd);
          fd.fd = -1;
          --open_count;
        } else if (fd.fd == err[0]) {
          ran.err.append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove_all(home);
  return ran;
}

// A tool that exits before reading its input must not end the benchmark by SIGPIPE.
const bool sigpipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

TEST(Intake, StdinBody) {
  ASSERT_TRUE(sigpipe_ignored);
  EXPECT_EQ(run_vesk({"new-alarm", "test-id", "+1h"}, "stdin reminder body").status, 0);
}

TEST(Intake, MessageFileBody) {
  EXPECT_EQ(run_vesk({"new-alarm", "test-id", "+1h", "--message-file", "HOME/msg.txt"}, "").status,
            0);
}

TEST(Intake, PositionalMangledBody) {
  EXPECT_EQ(
      run_vesk({"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"}, "")
          .status,
      2);
}

}  // namespace
