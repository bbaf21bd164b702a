#include "platform/signals.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/thread.hpp"

namespace platform {
namespace {

std::string crash_line(std::string_view what, std::string_view crashed,
                       std::vector<std::string_view> running, std::size_t capacity = 256) {
  std::vector<char> storage(capacity);
  FixedText text(storage);
  format_crash_line(text, what, crashed, running);
  return std::string(text.view());
}

TEST(CrashLine, NamesTheCrashedTestAndEveryRunningOne) {
  struct Row {
    const char* name;
    std::string_view crashed;
    std::vector<std::string_view> running;
    std::string expected;
  };
  const Row rows[] = {
      {"in a test", "b", {"a", "b"}, "crashed with X in test b; tests running: a, b\n"},
      {"outside any test", "", {"a"}, "crashed with X outside any test; tests running: a\n"},
      {"nothing running", "", {}, "crashed with X outside any test; no test was running\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(crash_line("crashed with X", row.crashed, row.running), row.expected);
  }
}

TEST(FixedText, CutsAtItsCapacityAndFormatsNumbers) {
  EXPECT_EQ(crash_line("crashed with X", "", {}, 10), "crashed wi");
  std::array<char, 64> storage;
  FixedText text(storage);
  text << std::uint64_t{0} << " " << std::uint64_t{18446744073709551615u} << " ";
  text.hex32(0xC0000005u);
  EXPECT_EQ(text.view(), "0 18446744073709551615 0xC0000005");
}

TEST(CrashNote, NamesTheTestsRunningAndTheThreadThatRunsEach) {
  const std::uint64_t main_thread = current_thread_id();
  std::array<std::string_view, 8> names;
  std::string_view crashed;
  {
    const CrashNote outer("outer_test");
    std::uint64_t worker_thread = 0;
    std::jthread worker([&] {
      const CrashNote inner("inner_test");
      worker_thread = current_thread_id();
      std::size_t count = running_test_names(names, worker_thread, crashed);
      EXPECT_EQ(count, 2u);
      EXPECT_EQ(crashed, "inner_test");
      crashed = {};
      count = running_test_names(names, main_thread, crashed);
      EXPECT_EQ(crashed, "outer_test");
    });
  }
  crashed = {};
  EXPECT_EQ(running_test_names(names, main_thread, crashed), 0u);
  EXPECT_TRUE(crashed.empty());
}

}  // namespace
}  // namespace platform
