#include <windows.h>

#include "platform/std_streams_detail.hpp"

namespace platform {
namespace {

// Bytes go out unchanged (no code-page conversion): the reports are UTF-8 and a console set to
// UTF-8 shows them; WriteFile on a pipe or file never alters them.
std::error_code write_all(DWORD which, std::string_view bytes) {
  HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE) {
    return {static_cast<int>(GetLastError()), std::system_category()};
  }
  if (handle == nullptr) {
    return {};  // no such stream (a GUI parent gave none): nothing to write to
  }
  while (!bytes.empty()) {
    const DWORD chunk =
        bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return {static_cast<int>(GetLastError()), std::system_category()};
    }
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace

namespace detail {

std::error_code write_std_stream(StdStream stream, std::string_view bytes) {
  return write_all(stream == StdStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, bytes);
}

}  // namespace detail

}  // namespace platform
