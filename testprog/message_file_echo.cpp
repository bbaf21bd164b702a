// Shows the bytes of the file named after --message-file on standard error and exits with 1,
// so a failing intake check puts that file's exact content into its message.
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/std_streams.hpp"

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--message-file") {
      std::ifstream in(argv[i + 1], std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      return platform::write_stderr(in ? bytes : "unreadable") ? 3 : 1;
    }
  }
  return 2;
}
