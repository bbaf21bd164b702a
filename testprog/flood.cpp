// Writes the given number of mebibytes to standard output and to standard error, interleaved in
// 64 KiB pieces, without reading standard input: a parent that drains only one stream at a time,
// or waits for the child before draining, deadlocks on it.
#include <cstdlib>
#include <string>

#include "platform/std_streams.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    return 99;
  }
  const long mebibytes = std::strtol(argv[1], nullptr, 10);
  const std::string out_piece(65536, 'o');
  const std::string err_piece(65536, 'e');
  for (long i = 0; i < mebibytes * 16; ++i) {
    if (platform::write_stdout(out_piece) || platform::write_stderr(err_piece)) {
      return 4;
    }
  }
  return 0;
}
