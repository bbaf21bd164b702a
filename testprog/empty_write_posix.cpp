// Writes "before", then zero bytes, then "after" to standard output, each with its own write
// call. The Windows twin is the one that matters (a zero-byte write there reaches the reader);
// on POSIX an empty write to a pipe is a no-op, and the run must still see both pieces.
#include <unistd.h>

namespace {

bool write_raw(const char* bytes, size_t size) {
  return ::write(STDOUT_FILENO, bytes, size) == static_cast<ssize_t>(size);
}

}  // namespace

int main() {
  if (!write_raw("before", 6) || !write_raw("", 0) || !write_raw("after", 5)) {
    return 3;
  }
  return 0;
}
