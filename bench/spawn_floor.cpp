// The bare spawn floor of the intake run: the same three starts of the tool, all at once on a
// thread each (as the intake's workers run them), its three streams piped, the input written and
// both outputs read by one poll loop on the starting thread. No scratch: each start runs in a
// home made before the timing (HOMES/0, HOMES/1, HOMES/2, each with .claude/settings.json,
// vorn/ and msg.txt), so what the intake spends above this is its scratch, sandbox and runner.
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "intake_starts.hpp"

namespace {

using bench::fail;

int run(const char* tool, const std::string& home, const bench::Start& start) {
  const bench::Started started = bench::start_in_home(tool, home, start);
  std::array<std::string, 2> text;
  std::array<pollfd, 2> fds = {pollfd{started.out, POLLIN, 0}, pollfd{started.err, POLLIN, 0}};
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
  return bench::exit_status(started.pid);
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
  const std::array<bench::Start, 3> starts = bench::intake_starts();
  std::array<int, 3> status{};
  {
    std::array<std::jthread, 3> threads;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      threads[i] = std::jthread(
          [&, i] { status[i] = run(tool, homes + "/" + std::to_string(i), starts[i]); });
    }
  }
  // The same answers as the intake's checks expect, so the floor did the same work.
  return status == bench::intake_statuses ? 0 : 1;
}
