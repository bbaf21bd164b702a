// Copies its standard input to standard output and then to standard error, byte for byte.
#include <string>

#include "platform/pipe.hpp"
#include "platform/std_streams.hpp"

int main() {
  std::string input;
  if (platform::read_standard_input(input)) {
    return 3;
  }
  if (platform::write_stdout(input) || platform::write_stderr(input)) {
    return 4;
  }
  return 0;
}
