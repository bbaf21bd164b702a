// Times ToolCommand::run side by side with a plain reference, natively:
//   capture   the flood helper writes 256 MiB to each stream, interleaved; ToolCommand::run
//             against posix_spawn plus two threads reading 64 KiB at a time into std::string.
//   intake    the three intake scenarios one after another against vesk, against three bare
//             posix_spawn starts of vesk with piped streams (same arguments, input, home).
// Each side runs some rounds (few for the long capture) and the best round counts. Not part of
// the test suite.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/current_exe.hpp"
#include "runner/exec/test_abort.hpp"
#include "tests/new_alarm_intake.hpp"
#include "tests/sandbox_home.hpp"
#include "toolcheck/must_succeed.hpp"
#include "toolcheck/scratch_dir.hpp"
#include "toolrun/tool_command.hpp"

// Runs the same work through ToolCommand and through a hand-written spawn, and prints the two
// times with their ratio. A timing helper repeats a callable and keeps its fastest round; the
// capture and intake measurements hand it one lambda for each side. The hand-written side starts a
// child on three pipes, drains both outputs on threads of their own and returns the text with the
// exit status. The intake part also times the tool runs and the sandbox work separately, so that
// the difference between the two sides can be attributed.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int capture_rounds = 5;
constexpr int intake_rounds = 30;
// Counts for each stream, and serves both as the helper's argument and as the basis of the
// throughput figures, so the two cannot drift apart.
constexpr long flood_mebibytes = 256;

struct Captured {
  // Stays -1 unless the child exits by itself; a child ended by a signal also gives -1.
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until end of file. A read interrupted by a signal is tried again, while any other error
// ends the loop like end of file, keeping what came so far. The string belongs to the reading
// thread until that thread is joined.
void drain(int fd, std::string& into) {
  std::array<char, 65536> chunk{};
  for (;;) {
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    if (got > 0) {
      into.append(chunk.data(), static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return;
    }
  }
}

// The reference: what a careful hand-written capture does, with nothing around it.
Captured spawn_and_capture(const std::vector<std::string>& argv_text,
                           const std::vector<std::string>& env_text, const std::string& input) {
  int in[2];
  int out[2];
  int err[2];
  // Close-on-exec keeps the parent's pipe ends out of the child; the dup2 copies on 0, 1 and 2
  // lose that flag and survive. If the child inherited the write end of its own input, it would
  // never see that input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    std::perror("pipe2");
    std::exit(1);  // NOLINT(concurrency-mt-unsafe): one thread here
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (const std::string& word : argv_text) {
    // posix_spawn wants pointers to non-const char. They point into the caller's strings, which
    // must stay unchanged until the spawn returns.
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    envp.push_back(*entry);
  }
  for (const std::string& entry : env_text) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);
  pid_t pid = 0;
  // The program is taken as a path, with no search through PATH.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);  // NOLINT(concurrency-mt-unsafe): one thread here
  }
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here before draining: while the parent still held a write end,
  // the readers would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Captured captured;
  // Both readers run before the input is written and before the wait. A child that fills one pipe
  // would otherwise block, and the parent would wait for it forever.
  std::thread out_reader(drain, out[0], std::ref(captured.out));
  std::thread err_reader(drain, err[0], std::ref(captured.err));
  if (!input.empty()) {
    (void)!write(in[1], input.data(), input.size());
  }
  // Gives the child end of file on its input, also when there was nothing to write.
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The strings are complete only after both joins, and the descriptors may be closed only then,
  // as the readers still use them.
  out_reader.join();
  err_reader.join();
  close(out[0]);
  close(err[0]);
  captured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return captured;
}

// Takes the minimum because disturbances from the rest of the machine only add time: rounds of
// 0.31, 0.29 and 0.30 s give 0.29.
double best_seconds(int rounds, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

void bench_capture(const fs::path& bin) {
  const fs::path flood = bin / "flood";
  const std::string size = std::to_string(flood_mebibytes);
  // Both streams count, so 256 MiB on each makes 512 MiB a round.
  const double mebibytes = 2.0 * static_cast<double>(flood_mebibytes);
  std::size_t ours_bytes = 0;
  std::size_t reference_bytes = 0;
  const double ours = best_seconds(capture_rounds, [&] {
    toolrun::ToolCommand command(flood);
    command.arg(size);
    auto result = command.run();
    // Throws if the run yielded anything but an output, so a failed start cannot pass for a fast
    // round.
    const auto& output = std::get<toolrun::ToolOutput>(result);
    ours_bytes = output.stdout_bytes.size() + output.stderr_bytes.size();
  });
  const double reference = best_seconds(capture_rounds, [&] {
    const Captured captured = spawn_and_capture({flood.string(), size}, {}, "");
    reference_bytes = captured.out.size() + captured.err.size();
  });
  std::printf("capture  ours %7.0f MiB/s (%.3f s, %zu bytes)\n", mebibytes / ours, ours,
              ours_bytes);
  std::printf("capture  ref  %7.0f MiB/s (%.3f s, %zu bytes)\n", mebibytes / reference, reference,
              reference_bytes);
  // Both sides move the same amount, so the throughput ratio is the inverse of the time ratio: 0.5
  // s against a reference of 0.4 s gives 0.80.
  std::printf("capture  ours/ref throughput %.2f (target >= 0.80)\n", reference / ours);
}

void bench_intake(const fs::path& bin) {
  const double ours = best_seconds(intake_rounds, [] {
    try {
      intake::stdin_body_accepted();
      intake::message_file_body_accepted();
      intake::positional_mangled_body_rejected();
    } catch (const runner::TestAbort& abort) {
      std::fprintf(stderr, "scenario failed: %s\n", abort.message().c_str());
      std::exit(1);  // NOLINT(concurrency-mt-unsafe): one thread here
    }
  });

  // Made once, outside the timed rounds, and shared by them, so the reference carries no file
  // work. The process id keeps simultaneous runs apart.
  const fs::path home = fs::temp_directory_path() / ("toolrun_bench_" + std::to_string(getpid()));
  fs::create_directories(home / ".claude");
  fs::create_directories(home / "vorn");
  std::ofstream(home / ".claude" / "settings.json") << "{}";
  std::ofstream(home / "msg.txt") << "reminder from file\n";
  const std::string vesk = (bin / "vesk").string();
  const std::vector<std::string> env = {"HOME=" + home.string(), "USERPROFILE=" + home.string(),
                                        "VORN_HOME=" + (home / "vorn").string()};
  const double reference = best_seconds(intake_rounds, [&] {
    spawn_and_capture({vesk, "new-alarm", "test-id", "+1h"}, env, "stdin reminder body");
    spawn_and_capture(
        {vesk, "new-alarm", "test-id", "+1h", "--message-file", (home / "msg.txt").string()}, env,
        "");
    spawn_and_capture(
        {vesk, "new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"}, env,
        "");
  });
  // The same three starts through ToolCommand alone, to tell the run from the sandbox work.
  const double runs_only = best_seconds(intake_rounds, [&] {
    const auto start = [&](std::vector<std::string> words, std::string input) {
      toolrun::ToolCommand command{fs::path(vesk)};
      command.env("HOME", home).env("USERPROFILE", home).env("VORN_HOME", home / "vorn");
      for (std::string& word : words) {
        command.arg(std::move(word));
      }
      if (!input.empty()) {
        command.input(std::move(input));
      }
      (void)command.run();
    };
    start({"new-alarm", "test-id", "+1h"}, "stdin reminder body");
    start({"new-alarm", "test-id", "+1h", "--message-file", (home / "msg.txt").string()}, "");
    start({"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"}, "");
  });
  // The scenarios' own file work without the tool: scratch directory, sandbox, removal.
  const double sandboxes_only = best_seconds(intake_rounds, [] {
    // Three per round, to match the three scenarios; each scratch directory ends with its
    // iteration, inside the timing.
    for (int i = 0; i < 3; ++i) {
      const toolcheck::ScratchDir scratch =
          toolcheck::must_succeed(toolcheck::ScratchDir::create());
      (void)intake::build_sandbox(scratch.path());
    }
  });
  // With an error code, a failed removal does not throw and lose the figures still to be printed.
  std::error_code ignored;
  fs::remove_all(home, ignored);
  std::printf("intake   ours %.2f ms, ref %.2f ms, ours/ref %.2f (target <= 1.50)\n", ours * 1e3,
              reference * 1e3, ours / reference);
  std::printf("intake   three ToolCommand runs alone %.2f ms, /ref %.2f\n", runs_only * 1e3,
              runs_only / reference);
  std::printf("intake   three sandboxes alone %.2f ms\n", sandboxes_only * 1e3);
}

}  // namespace

// "intake" as the one argument skips the long capture timing.
int main(int argc, char** argv) {
  // The flood and vesk programs are looked up in the directory that holds this executable.
  const fs::path bin = platform::current_exe()->parent_path();
  if (argc < 2 || std::string_view(argv[1]) != "intake") {
    bench_capture(bin);
  }
  bench_intake(bin);
  return 0;
}
