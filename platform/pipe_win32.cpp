#include <windows.h>

#include "platform/os_error_detail.hpp"
#include "platform/pipe.hpp"

namespace platform {
namespace {

using detail::last_error;

HANDLE handle_of(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

std::error_code read_handle(HANDLE handle, std::string& out) {
  // On a pipe a successful zero-byte read only means the writer wrote zero bytes; its end of
  // file is ERROR_BROKEN_PIPE. On a file (or anything else) zero bytes is the end.
  const bool pipe = GetFileType(handle) == FILE_TYPE_PIPE;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
      const DWORD error = GetLastError();
      // The writer closing its end shows up as a broken pipe rather than a zero-byte read.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
        return {};
      }
      return {static_cast<int>(error), std::system_category()};
    }
    if (n == 0 && !pipe) {
      return {};
    }
    out.append(buffer, n);
  }
}

}  // namespace

void UniqueHandle::reset() {
  if (m_value != invalid) {
    CloseHandle(handle_of(m_value));  // a failed close leaves nothing to recover
    m_value = invalid;
  }
}

std::variant<Pipe, std::error_code> Pipe::create() {
  // Not inheritable: a process start marks only the child's ends, and lists them explicitly.
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &attributes, 0)) {
    return last_error();
  }
  return Pipe{UniqueHandle(reinterpret_cast<std::intptr_t>(read_end)),
              UniqueHandle(reinterpret_cast<std::intptr_t>(write_end))};
}

std::error_code write_all(const UniqueHandle& handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle_of(handle.get()), bytes.data(), chunk, &written, nullptr)) {
      return last_error();
    }
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code read_all(const UniqueHandle& handle, std::string& out) {
  return read_handle(handle_of(handle.get()), out);
}

std::error_code read_standard_input(std::string& out) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  if (input == nullptr) {
    return {};  // no standard input at all reads as empty
  }
  return read_handle(input, out);
}

}  // namespace platform
