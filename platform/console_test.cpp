/*
 * Checks the pipe name test against full paths, bare names and near misses.
 */
#include "platform/console.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Console, RecognisesTerminalPtyPipes) {
  // The prefix must open the last path component: other-msys-1-pty0 fails, and so does plain-pipe
  // below a msys-pty component.
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"\\msys-1888ae32e00d56aa-pty0-to-master", true},
      {R"(\Device\NamedPipe\cygwin-e022582115c10879-pty4-from-master)", true},
      {"msys-abc-pty1", true},
      {"\\msys-1888ae32e00d56aa-pipe-0x1", false},
      {"\\other-msys-1-pty0", false},
      {"\\msys-pty\\plain-pipe", false},
      {"", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(is_terminal_pty_pipe_name(name), expected) << name;
  }
}

}  // namespace
}  // namespace platform
