// The floor of the intake run: the same three starts of the tool, two at a time, each in a home of
// its own with the least files the tool accepts, its three streams piped, one thread per stream
// and the input written by the starting thread. Nothing else: no runner, no report.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

void drain(int fd, std::string& into) {
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    if (got > 0) {
      into.append(chunk.data(), static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return;
    }
  }
}

void put_file(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::perror(path.c_str());
    std::exit(1);  // NOLINT(concurrency-mt-unsafe): a benchmark ends at its first fault
  }
  close(fd);
}

int run(const char* tool, Start start) {
  char home_template[] = "/tmp/process_floor_XXXXXX";
  const std::string home = mkdtemp(home_template);
  mkdir((home + "/.claude").c_str(), 0755);
  mkdir((home + "/vorn").c_str(), 0755);
  put_file(home + "/.claude/settings.json", "{}");
  put_file(home + "/msg.txt", "reminder from file\n");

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
    std::perror("pipe2");
    std::exit(1);  // NOLINT(concurrency-mt-unsafe)
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = 0;
  if (posix_spawn(&pid, tool, &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);  // NOLINT(concurrency-mt-unsafe)
  }
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  std::string out_text;
  std::string err_text;
  std::thread out_reader(drain, out[0], std::ref(out_text));
  std::thread err_reader(drain, err[0], std::ref(err_text));
  if (!start.input.empty()) {
    (void)!write(in[1], start.input.data(), start.input.size());
  }
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  out_reader.join();
  err_reader.join();
  close(out[0]);
  close(err[0]);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: process_floor TOOL\n");
    return 2;
  }
  // A tool that ends before reading its input must not end the floor by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  const char* tool = argv[1];
  const std::array<Start, 3> starts = {
      Start{{"new-alarm", "test-id", "+1h"}, "stdin reminder body"},
      Start{{"new-alarm", "test-id", "+1h", "--message-file", "HOME/msg.txt"}, ""},
      Start{{"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"}, ""}};
  std::array<int, 3> status{};
  std::atomic<std::size_t> next{0};
  {
    // Two at a time: each of the two threads takes the next start as soon as its own has ended.
    const auto take = [&] {
      for (std::size_t i = next++; i < starts.size(); i = next++) {
        status[i] = run(tool, starts[i]);
      }
    };
    std::jthread first(take);
    std::jthread second(take);
  }
  // The same answers as the intake's checks expect, so the floor did the same work.
  return status == std::array<int, 3>{0, 0, 2} ? 0 : 1;
}
