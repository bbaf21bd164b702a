#include <windows.h>

#include <algorithm>
#include <new>

#include "platform/os_error_detail.hpp"
#include "platform/std_streams_detail.hpp"
#include "platform/utf8.hpp"

namespace platform {
namespace {

using detail::last_error;

// A console shows WriteFile's bytes through its output code page, which garbles UTF-8 unless
// the code page happens to be UTF-8; WriteConsoleW takes the text itself. Each stream keeps its
// own decoder, since a report may cut a sequence between two writes; the streams' lock, held by
// every caller, keeps writes from several threads out of it.
struct ConsoleStream {
  Utf8PieceDecoder decoder;
};

// Never destroyed: the exit handler that finishes the streams may run after the destructors of
// statics made later than its registration.
ConsoleStream& console_stream(DWORD which) {
  alignas(ConsoleStream) static unsigned char storage[2][sizeof(ConsoleStream)];
  static ConsoleStream* const streams[2] = {::new (static_cast<void*>(storage[0])) ConsoleStream(),
                                            ::new (static_cast<void*>(storage[1])) ConsoleStream()};
  return *streams[which == STD_OUTPUT_HANDLE ? 0 : 1];
}

std::error_code write_console_text(HANDLE handle, std::u16string_view rest) {
  while (!rest.empty()) {
    // Bounded calls (old consoles fail on very long ones), never splitting a surrogate pair.
    std::size_t chunk = std::min<std::size_t>(rest.size(), 8192);
    if (chunk < rest.size() && rest[chunk - 1] >= 0xD800 && rest[chunk - 1] <= 0xDBFF) {
      --chunk;
    }
    DWORD written = 0;
    if (!WriteConsoleW(handle, rest.data(), static_cast<DWORD>(chunk), &written, nullptr)) {
      return last_error();
    }
    if (written == 0) {
      return std::make_error_code(std::errc::io_error);  // never loop on a console that stalls
    }
    rest.remove_prefix(written);
  }
  return {};
}

std::error_code write_console(HANDLE handle, ConsoleStream& stream, std::string_view bytes) {
  return write_console_text(handle, stream.decoder.feed(bytes));
}

// Pipes and files get the bytes unchanged: the reports are UTF-8, and whoever reads them
// decides how to show them.
std::error_code write_all(DWORD which, std::string_view bytes) {
  HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  if (handle == nullptr) {
    return {};  // no such stream (a GUI parent gave none): nothing to write to
  }
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    return write_console(handle, console_stream(which), bytes);
  }
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return last_error();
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

void finish_std_streams_locked() {
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const std::u16string held = console_stream(which).decoder.finish();
    HANDLE handle = GetStdHandle(which);
    if (!held.empty() && handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      static_cast<void>(write_console_text(handle, held));
    }
  }
}

}  // namespace detail

}  // namespace platform
