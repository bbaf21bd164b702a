#include "platform/process_end.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// run_exit_cleanups closes the registry for the rest of the process, so everything it promises
// is checked in this one test.
TEST(ExitCleanup, RunsLiveCleanupsNewestFirstThenRunsLateOnesAtOnce) {
  std::string ran;
  ExitCleanup first([&ran] { ran += "first "; });
  ExitCleanup dropped([&ran] { ran += "dropped "; });
  ExitCleanup second([&ran] { ran += "second "; });
  ExitCleanup throwing([] { throw 1; });
  { ExitCleanup gone(std::move(dropped)); }
  ExitCleanup moved_into;
  moved_into = std::move(second);

  run_exit_cleanups();
  EXPECT_EQ(ran, "second first ");

  ExitCleanup late([&ran] { ran += "late"; });
  EXPECT_EQ(ran, "second first late");
}

}  // namespace
}  // namespace platform
