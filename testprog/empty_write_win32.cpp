// Writes "before", then zero bytes, then "after" to standard output, each with its own WriteFile
// call: a zero-byte write on a pipe reaches the reader as a zero-byte read, which a drain must
// not take for the end of the output.
#include <windows.h>

namespace {

bool write_raw(HANDLE out, const char* bytes, DWORD size) {
  DWORD written = 0;
  return WriteFile(out, bytes, size, &written, nullptr) != 0 && written == size;
}

}  // namespace

int main() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!write_raw(out, "before", 6) || !write_raw(out, "", 0) || !write_raw(out, "after", 5)) {
    return 3;
  }
  return 0;
}
