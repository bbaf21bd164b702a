/*
 * Captures the thread's last Windows error as a system-category code, and turns the number in such
 * a code into a portable kind word or into the system's own text as UTF-8. The two lookups work
 * from the number alone, so they can run long after the capture.
 */
#include <windows.h>

#include <string>

#include "platform/os_error_detail.hpp"
#include "platform/utf8.hpp"

namespace platform::detail {

std::string_view system_kind_name(int value) {
  switch (static_cast<DWORD>(value)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_MOD_NOT_FOUND:
      return "NotFound";
    // A file another process holds open (32, a sharing violation) thus gets the same word as a
    // plain refusal (5).
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "PermissionDenied";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "AlreadyExists";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "BrokenPipe";
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_EXE_FORMAT:
      return "InvalidInput";
    case WAIT_TIMEOUT:
    case ERROR_TIMEOUT:
      return "TimedOut";
    case ERROR_DIRECTORY:
      return "NotADirectory";
    case ERROR_DIR_NOT_EMPTY:
      return "DirectoryNotEmpty";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "OutOfMemory";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "StorageFull";
    case ERROR_WRITE_PROTECT:
      return "ReadOnlyFilesystem";
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
      return "InvalidFilename";
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_NOT_SUPPORTED:
      return "Unsupported";
    default:
      return "Other";
  }
}

std::string system_message(int value) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own allocation in `buffer`, hence the
  // cast of its address; IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are
  // passed.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(value), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (n == 0 || buffer == nullptr) {
    return "unknown error " + std::to_string(value);
  }
  // Copied before LocalFree releases the source; n leaves out the terminator.
  std::u16string text(reinterpret_cast<const char16_t*>(buffer), n);
  LocalFree(buffer);
  // The system texts end in ".\r\n"; an abort message wants them on one line.
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) {
    text.pop_back();
  }
  return utf16_to_utf8(text);
}

std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

}  // namespace platform::detail
