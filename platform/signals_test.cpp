/*
 * Checks the text of a crash line and the record of running tests behind it, without raising a
 * signal or crashing. The crash line tests format into buffers of a chosen size and compare whole
 * strings, so separators, the "..." mark and the final newline are all pinned. The CrashNote tests
 * create notes on several threads and read them back through running_test_names and
 * CrashNote::current. That record is shared by the whole process, so the exact counts hold only
 * while no other test's note is alive.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/crash_watch.hpp"
#include "platform/thread.hpp"

namespace platform {
namespace {

std::string crash_line(std::string_view what, std::string_view crashed,
                       std::vector<std::string_view> running, std::size_t capacity = 256,
                       bool more_running = false) {
  // FixedText writes into this storage, so `capacity` is the exact byte limit of the line; the
  // result is copied out before the storage goes.
  std::vector<char> storage(capacity);
  FixedText text(storage);
  format_crash_line(text, what, crashed, running, more_running);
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

// The line never ends inside a name: what does not fit whole, or is left out, becomes "...".
TEST(CrashLine, MarksTheNamesItLeavesOut) {
  struct Row {
    const char* name;
    std::size_t capacity;
    bool more_running;
    std::vector<std::string_view> running;
    std::string expected;
  };
  // 48 bytes before the first name.
  const std::string head = "crashed with X outside any test; tests running: ";
  // The limits count the newline: "alpha, beta, gamma\n" takes 19 bytes after the head. With 18,
  // gamma gives way to "...", 17 bytes in all. With 11, beta itself would fit but leave no room
  // for the mark, while "alpha, ...\n" takes exactly 11.
  const Row rows[] = {
      {"all fit exactly",
       head.size() + 19,
       false,
       {"alpha", "beta", "gamma"},
       head + "alpha, beta, gamma\n"},
      {"the last name does not fit",
       head.size() + 18,
       false,
       {"alpha", "beta", "gamma"},
       head + "alpha, beta, ...\n"},
      {"a middle name does not fit",
       head.size() + 11,
       false,
       {"alpha", "beta", "gamma"},
       head + "alpha, ...\n"},
      {"no name fits", head.size() + 4, false, {"alpha"}, head + "...\n"},
      {"more run than listed", 256, true, {"alpha"}, head + "alpha, ...\n"},
      {"none listed of more", 256, true, {}, head + "...\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(crash_line("crashed with X", "", row.running, row.capacity, row.more_running),
              row.expected);
  }
}

TEST(FixedText, CutsAtItsCapacityAndFormatsNumbers) {
  std::array<char, 10> small;
  FixedText cut(small);
  cut << "crashed with X";
  EXPECT_EQ(cut.view(), "crashed wi");
  std::array<char, 64> storage;
  FixedText text(storage);
  text << std::uint64_t{0} << " " << std::uint64_t{18446744073709551615u} << " ";
  text.hex32(0xC0000005u);
  EXPECT_EQ(text.view(), "0 18446744073709551615 0xC0000005");
}

TEST(CrashNote, NamesTheTestsRunningAndTheThreadThatRunsEach) {
  const std::uint64_t main_thread = current_thread_key();
  std::array<std::string_view, 8> names;
  std::string_view crashed;
  {
    const CrashNote outer("outer_test");
    std::uint64_t worker_thread = 0;
    // Declared last in the block, so its destructor joins the thread before `worker_thread` and
    // `outer`, which the thread relies on, are gone.
    std::jthread worker([&] {
      const CrashNote inner("inner_test");
      worker_thread = current_thread_key();
      std::size_t count = running_test_names(names, worker_thread, crashed);
      EXPECT_EQ(count, 2u);
      EXPECT_EQ(crashed, "inner_test");
      // Cleared so that the next check cannot pass on the result of the previous call.
      crashed = {};
      count = running_test_names(names, main_thread, crashed);
      EXPECT_EQ(crashed, "outer_test");
    });
  }
  crashed = {};
  EXPECT_EQ(running_test_names(names, main_thread, crashed), 0u);
  EXPECT_TRUE(crashed.empty());
}

// The culprit comes from the crashed thread's own note, so it is named however many tests run;
// a thread started for a test names that test without being listed a second time.
TEST(CrashNote, NamesItsThreadBeyondTheTableAndForItsHelpers) {
  EXPECT_TRUE(CrashNote::current().empty());
  std::atomic<bool> crowd_in{false};
  std::atomic<bool> crowd_out{false};
  std::jthread crowd_thread([&] {
    std::vector<std::unique_ptr<CrashNote>> crowd;
    crowd.reserve(300);
    for (int i = 0; i < 300; ++i) {
      crowd.push_back(std::make_unique<CrashNote>("crowd"));
    }
    crowd_in = true;
    while (!crowd_out) {
      std::this_thread::yield();
    }
    // Each note puts back the thread note it replaced, so they must go newest first; the vector's
    // own destructor promises no such order.
    while (!crowd.empty()) {
      crowd.pop_back();
    }
  });
  while (!crowd_in) {
    std::this_thread::yield();
  }
  {
    const CrashNote mine("mine");
    EXPECT_EQ(CrashNote::current(), "mine");
    std::array<std::string_view, 8> names;
    std::string_view crashed;
    // The 300 of the crowd plus "mine": the count goes past the 8 names that the array can hold.
    EXPECT_EQ(running_test_names(names, 0, crashed), 301u);
    // The argument is evaluated on the new thread, which has no note yet, so the helper's name is
    // empty.
    std::jthread([] {
      const CrashNote helper(CrashNote::current(), CrashNote::Role::Helps);
      EXPECT_TRUE(CrashNote::current().empty());
    }).join();
    // The init-capture runs on the starting thread, which is how "mine" reaches the helper.
    std::jthread([test = CrashNote::current()] {
      const CrashNote helper(test, CrashNote::Role::Helps);
      EXPECT_EQ(CrashNote::current(), "mine");
    }).join();
    EXPECT_EQ(running_test_names(names, 0, crashed), 301u);
    // Leaving the test before this store would hang it: the jthread's destructor would join a
    // thread that still spins on the flag.
    crowd_out = true;
    crowd_thread.join();
    EXPECT_EQ(running_test_names(names, 0, crashed), 1u);
    {
      const CrashNote inner("inner");
      EXPECT_EQ(CrashNote::current(), "inner");
    }
    EXPECT_EQ(CrashNote::current(), "mine");
  }
  EXPECT_TRUE(CrashNote::current().empty());
}

}  // namespace
}  // namespace platform
