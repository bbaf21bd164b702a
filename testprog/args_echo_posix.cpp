// Writes back its arguments (without the program name) as the C runtime split them, each
// followed by a NUL byte, so a test can see exactly what a quoted command line turned into.
#include <string>

#include "platform/std_streams.hpp"

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    out.append(argv[i]).push_back('\0');
  }
  return platform::write_stdout(out) ? 1 : 0;
}
