// A test program on the runner library whose tests crash the process or never end, run end to
// end by e2e/signal_cases.sh and e2e/crash_cases.sh. Each is ignored, so only a run that names it
// starts it. Tests that hold resources make them through the runner's own cleanups, as a tool
// check does: a scratch tree under the temporary directory, tools from CRASH_FIXTURE_TOOL.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/crash_watch.hpp"
#include "platform/env.hpp"
#include "platform/exit_cleanup.hpp"
#include "platform/fs.hpp"
#include "platform/os_string.hpp"
#include "platform/process.hpp"
#include "platform/thread.hpp"
#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/capture.hpp"
#include "runner/exec/run_context.hpp"
#include "runner/exec/test_markers.hpp"
#include "runner/exec/test_registry.hpp"
#include "toolcheck/scratch_dir.hpp"

namespace {

// Volatile, so the compiler cannot prove the fault and drop it.
int* volatile nowhere = nullptr;

// Set once `hangs` runs, so a crash beside it comes while both are running.
std::atomic<bool> hang_started{false};

// The crowd: many tests with long names that wait, so a crash beside them comes with more tests
// running than any fixed table would hold, and more names than one line can carry.
constexpr int crowd_size = 300;
std::atomic<int> crowd_waiting{0};
std::atomic<bool> tools_spawning{false};

// Waits until `ready` holds (at most 20 s: a broken run still ends).
template <typename Ready>
void wait_until(Ready ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

[[noreturn]] void wait_forever() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

// A scratch tree `depth` directories deep, with a file at the bottom, named after the running
// test and removed by the runner's cleanups (the crash path included).
platform::ExitCleanup scratch_tree(int depth) {
  const std::filesystem::path root = std::filesystem::absolute(runner::scratch_base()) /
                                     (std::string(platform::CrashNote::current()).substr(0, 40) +
                                      "-" + std::to_string(platform::current_process_id()) + "-" +
                                      std::to_string(platform::current_thread_id()));
  std::filesystem::path bottom = root;
  for (int level = 0; level < depth; ++level) {
    bottom /= "level";
  }
  std::filesystem::create_directories(bottom);
  static_cast<void>(platform::write_file(bottom / "held", "x"));
  return platform::ExitCleanup::removing_tree(root);
}

// Never set: it only hides from the compiler that recurse overflows its stack.
volatile bool bottom_reached = false;

// Overflows its stack; the volatile buffer keeps each frame alive.
int recurse(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (bottom_reached) {
    return 0;
  }
  return recurse(depth + 1) + frame[0];
}

void crowd_member() {
  const platform::ExitCleanup tree = scratch_tree(2);
  crowd_waiting.fetch_add(1);
  wait_forever();
}

}  // namespace

RUNNER_TEST(segfaults, runner::ignore) {
  // Beside `hangs`, crash only once it runs (the crash line must name both); alone, soon.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!hang_started.load() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  *nowhere = 1;
}

RUNNER_TEST(aborts, runner::ignore) { std::abort(); }

RUNNER_TEST(aborts_beside_hang, runner::ignore) {
  const platform::ExitCleanup tree = scratch_tree(2);
  wait_until([] { return hang_started.load(); });
  std::abort();
}

RUNNER_TEST(hangs, runner::ignore) {
  hang_started = true;
  const platform::ExitCleanup tree = scratch_tree(2);
  wait_forever();
}

// Holds a file open in each of eight scratch trees, three directories deep, and waits for good:
// on Windows nothing removes them while the process lives, so a stop's cleanup meets eight
// held trees. A file "held" in HANG_PID_DIR says they are held.
RUNNER_TEST(holds_files_in_trees, runner::ignore) {
  std::vector<platform::ExitCleanup> trees;
  std::vector<std::ofstream> held;
  for (int tree = 0; tree < 8; ++tree) {
    const std::filesystem::path root =
        std::filesystem::absolute(runner::scratch_base()) /
        ("held-" + std::to_string(platform::current_process_id()) + "-" + std::to_string(tree));
    std::filesystem::create_directories(root / "a" / "b" / "c");
    trees.push_back(platform::ExitCleanup::removing_tree(root));
    held.emplace_back(root / "a" / "b" / "c" / "held");
  }
  if (const auto pids = platform::get_env("HANG_PID_DIR")) {
    std::ofstream(platform::path_from_os_string(*pids) / "held");
  }
  wait_forever();
}

// Runs CRASH_FIXTURE_TOOL and waits for good once two processes wrote their ids into
// HANG_PID_DIR (a tool and its child), so a crash beside it finds the whole tree running.
RUNNER_TEST(hangs_in_a_tool, runner::ignore) {
  const auto tool = platform::get_env("CRASH_FIXTURE_TOOL");
  const auto pids = platform::get_env("HANG_PID_DIR");
  if (!tool || !pids) {
    return;
  }
  auto started = platform::ChildProcess::start({platform::path_from_os_string(*tool), {}, {}});
  const std::filesystem::path dir = platform::path_from_os_string(*pids);
  wait_until([&dir] {
    std::error_code error;
    const auto entries = std::filesystem::directory_iterator(dir, error);
    return !error && std::distance(begin(entries), end(entries)) >= 2;
  });
  hang_started = true;
  wait_forever();
}

// Starts tools (and ends them) without pause, so a crash beside it finds a start in flight.
RUNNER_TEST(spawns_tools, runner::ignore) {
  const auto tool = platform::get_env("CRASH_FIXTURE_TOOL");
  if (!tool) {
    return;
  }
  for (;;) {
    auto started = platform::ChildProcess::start({platform::path_from_os_string(*tool), {}, {}});
    tools_spawning = true;
    if (auto* child = std::get_if<platform::ChildProcess>(&started)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      child->terminate();
      static_cast<void>(child->wait());
    }
  }
}

// Crashes while tools are being started beside it, with a scratch tree of its own.
// Makes scratch directories (and removes them) without pause, as tests starting beside a crash
// do, so the crash finds one being made.
RUNNER_TEST(makes_scratch_dirs, runner::ignore) {
  for (;;) {
    const auto created = toolcheck::ScratchDir::create();
    tools_spawning = true;
  }
}

RUNNER_TEST(segfaults_beside_spawns, runner::ignore) {
  const platform::ExitCleanup tree = scratch_tree(3);
  wait_until([] { return tools_spawning.load(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  *nowhere = 1;
}

RUNNER_TEST(captured_thread_segfaults, runner::ignore) {
  const platform::ExitCleanup tree = scratch_tree(2);
  wait_until([] { return hang_started.load(); });
  runner::spawn_captured([] { *nowhere = 1; }).join();
}

RUNNER_TEST(captured_thread_overflows, runner::ignore) {
  const platform::ExitCleanup tree = scratch_tree(2);
  wait_until([] { return hang_started.load(); });
  runner::spawn_captured([] { static_cast<void>(recurse(0)); }).join();
}

// On the worker's own thread, whose crash stack comes with the thread, not with the test.
RUNNER_TEST(overflows, runner::ignore) {
  const platform::ExitCleanup tree = scratch_tree(2);
  wait_until([] { return hang_started.load(); });
  static_cast<void>(recurse(0));
}

// An exception that no C++ frame guards: thrown on a plain thread, whose start routine is the
// system's (Windows: the unwinder finds no handler and raises its uncaught-exception code).
RUNNER_TEST(throws_on_a_plain_thread, runner::ignore) {
  const platform::ExitCleanup tree = scratch_tree(2);
  wait_until([] { return hang_started.load(); });
  std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
}

RUNNER_TEST(terminates, runner::ignore) {
  const platform::ExitCleanup tree = scratch_tree(2);
  wait_until([] { return hang_started.load(); });
  std::terminate();
}

// Crashes once the whole crowd waits, holding a tree deeper than a walk could once follow.
RUNNER_TEST(crowd_crashes_deep, runner::ignore) {
  const platform::ExitCleanup tree = scratch_tree(40);
  wait_until([] { return crowd_waiting.load() == crowd_size; });
  *nowhere = 1;
}

runner::TestCatalogue runner::program_catalogue() {
  static const std::vector<TestEntry> catalogue = [] {
    // Names must stay put for the run: a deque never moves its elements.
    static std::deque<std::string> names;
    const TestCatalogue marked = registered_catalogue();
    std::vector<TestEntry> entries(marked.begin(), marked.end());
    for (int i = 0; i < crowd_size; ++i) {
      names.push_back("crowd_waits_with_a_name_long_enough_that_sixty_four_of_them_fill_a_line_" +
                      std::to_string(1000 + i));
      TestEntry entry;
      entry.descriptor.name = names.back();
      entry.descriptor.ignore = true;
      entry.descriptor.source_path = "e2e/crash_fixture_tests.cpp";
      entry.test = []() -> TestResult {
        crowd_member();
        return std::nullopt;
      };
      entries.push_back(entry);
    }
    // A name no identifier holds, for the crash line on a console (e2e/console_case.sh).
    TestEntry unicode;
    unicode.descriptor.name = "segfaults_\u00fcn\u00efc\u00f8d\u00e9\u2192\u2713";
    unicode.descriptor.ignore = true;
    unicode.descriptor.source_path = "e2e/crash_fixture_tests.cpp";
    unicode.test = []() -> TestResult {
      *nowhere = 1;
      return std::nullopt;
    };
    entries.push_back(unicode);
    std::sort(entries.begin(), entries.end(), [](const TestEntry& a, const TestEntry& b) {
      return a.descriptor.name < b.descriptor.name;
    });
    return entries;
  }();
  return catalogue;
}
