// The bare spawn floor of the intake run: the same three starts of the tool, all at once on a
// thread each (as the intake's workers run them), its three streams piped, the input written and
// both outputs read by one poll loop on the starting thread. No scratch: each start runs in a
// home made before the timing (HOMES/0, HOMES/1, HOMES/2, each with .claude/settings.json,
// vorn/ and msg.txt), so what the intake spends above this is its scratch, sandbox and runner.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Start {
  std::vector<std::string> args;  // after the program; "HOME/" names a file in the home
  std::string input;
};

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);  // NOLINT(concurrency-mt-unsafe): a benchmark ends at its first fault
}

int run(const char* tool, const std::string& home, Start start) {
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
  // The inherited values of the three variables go: getenv takes the first of two entries.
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
  // The input is a few bytes: one write fits the pipe, and a tool that left early only makes
  // it fail (SIGPIPE is ignored).
  if (!start.input.empty()) {
    (void)!write(in[1], start.input.data(), start.input.size());
  }
  close(in[1]);

  std::array<std::string, 2> text;
  std::array<pollfd, 2> fds = {pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
  std::array<char, 65536> chunk{};
  int open = 2;
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("poll");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      const ssize_t got = read(fds[i].fd, chunk.data(), chunk.size());
      if (got > 0) {
        text[i].append(chunk.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: spawn_floor TOOL HOMES\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const char* tool = argv[1];
  const std::string homes = argv[2];
  const std::array<Start, 3> starts = {
      Start{{"new-alarm", "test-id", "+1h"}, "stdin reminder body"},
      Start{{"new-alarm", "test-id", "+1h", "--message-file", "HOME/msg.txt"}, ""},
      Start{{"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"}, ""}};
  std::array<int, 3> status{};
  {
    std::array<std::jthread, 3> threads;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      threads[i] = std::jthread(
          [&, i] { status[i] = run(tool, homes + "/" + std::to_string(i), starts[i]); });
    }
  }
  // The same answers as the intake's checks expect, so the floor did the same work.
  return status == std::array<int, 3>{0, 0, 2} ? 0 : 1;
}
