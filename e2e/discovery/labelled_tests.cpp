// A test program with a test of each kind, tagged tests, a serial, an ignored test and a
// benchmark, for what runner_discover_tests tells CTest: labels, RUN_SERIAL, DISABLED and each
// test's source line; and for the selection by tags (TEST_TAGS).
// e2e/drivers/check_discovery.cmake runs it through CTest.
//
// With DISCOVERY_TRACE_DIR set, each test holds a file of its name in that directory while it
// runs for a while; the serial test fails when any other test's file is there meanwhile, and the
// others fail when the serial test's file is. Only RUN_SERIAL keeps `ctest -j` from starting
// the serial test beside its neighbours, each CTest test being a process of its own.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"

namespace {

// True when `directory` holds a file other than `own` (or, with `only`, the file `only`).
bool others_running(const std::filesystem::path& directory, const std::string& own,
                    std::string_view only) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name != own && (only.empty() || name == only)) {
      return true;
    }
  }
  return false;
}

// Marks the test as running for 400 ms, failing when a test it must not run beside shows up.
void hold(const std::string& own, bool serial) {
  const auto trace = platform::get_env("DISCOVERY_TRACE_DIR");
  if (!trace) {
    return;
  }
  const std::filesystem::path directory = platform::path_from_os_string(*trace);
  const std::filesystem::path mark = directory / own;
  std::ofstream(mark).put('\n');
  bool beside = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (!beside && std::chrono::steady_clock::now() < until) {
    beside = others_running(directory, own, serial ? "" : "serial_check");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::error_code ignored;
  std::filesystem::remove(mark, ignored);
  if (beside) {
    runner::abort_test(serial ? "another test ran beside the serial test"
                              : "the serial test ran beside this one");
  }
}

}  // namespace

RUNNER_TEST(unit_check, runner::unit_test, runner::tags("slow")) { hold("unit_check", false); }
RUNNER_TEST(integration_check, runner::integration_test, runner::tags("slow", "network")) {
  hold("integration_check", false);
}
RUNNER_TEST(doc_check, runner::doc_test) { hold("doc_check", false); }
RUNNER_TEST(plain_check) { hold("plain_check", false); }
RUNNER_TEST(other_unit_check, runner::unit_test) { hold("other_unit_check", false); }
RUNNER_TEST(serial_check, runner::serial, runner::unit_test) { hold("serial_check", true); }
RUNNER_TEST(ignored_check, runner::ignore) {}
RUNNER_BENCH(timed_bench) {
  bencher.iter([] { return 1; });
}
