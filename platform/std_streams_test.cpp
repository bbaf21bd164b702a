#include "platform/std_streams.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {
namespace {

// The process-ending path of the runner holds both streams and then writes its last words: no
// other thread's write may get in after the lock is taken.
TEST(StdStreamsDeathTest, HeldStreamsLetOnlyTheHolderWrite) {
  EXPECT_EXIT(
      {
        hold_std_streams_until_exit();
        std::atomic<bool> writing{false};
        std::thread other([&writing] {
          writing = true;
          static_cast<void>(write_stderr("another thread\n"));
        });
        while (!writing) {
          std::this_thread::yield();
        }
        // Not for synchronisation: a lock that let the other write through would have shown it
        // by now. The passing case waits on nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        static_cast<void>(write_stderr("last words\n"));
        static_cast<void>(write_stdout("still mine\n"));
        other.detach();
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "^last words\n$");
}

}  // namespace
}  // namespace platform
