// The floor of the intake run: the same three starts of the tool, two at a time, each in a home of
// its own with the least files the tool accepts, its three streams piped, one thread per stream
// and the input written by the starting thread. Nothing else: no runner, no report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "intake_starts.hpp"

namespace {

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

int run(const char* tool, const bench::Start& start) {
  char home_template[] = "/tmp/process_floor_XXXXXX";
  const std::string home = mkdtemp(home_template);
  mkdir((home + "/.claude").c_str(), 0755);
  mkdir((home + "/vorn").c_str(), 0755);
  put_file(home + "/.claude/settings.json", "{}");
  put_file(home + "/msg.txt", "reminder from file\n");

  const bench::Started started = bench::start_in_home(tool, home, start);
  std::string out_text;
  std::string err_text;
  std::thread out_reader(drain, started.out, std::ref(out_text));
  std::thread err_reader(drain, started.err, std::ref(err_text));
  const int status = bench::exit_status(started.pid);
  out_reader.join();
  err_reader.join();
  close(started.out);
  close(started.err);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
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
  const std::array<bench::Start, 3> starts = bench::intake_starts();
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
  return status == bench::intake_statuses ? 0 : 1;
}
