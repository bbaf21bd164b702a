// The Windows crash path: TerminateProcess for a child, and a tree removal on a fixed path
// buffer. The crash handler runs it on a fresh thread (the faulting one may have no stack left).
#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "platform/process_end_detail.hpp"

namespace platform::detail {
namespace {

// Long enough for any scratch tree under the temporary directory; longer paths are left.
constexpr std::size_t path_chars = 1024;

// Removes the tree whose path fills `path[0..length)`; the buffer is extended in place for the
// entries below it and restored before returning.
void remove_tree_in(wchar_t* path, std::size_t length) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return;
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  // A link to a directory is removed itself, never followed.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path);
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && length + 3 < path_chars) {
    path[length] = L'\\';
    path[length + 1] = L'*';
    path[length + 2] = L'\0';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const wchar_t* name = found.cFileName;
        if ((name[0] == L'.' && name[1] == L'\0') ||
            (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0')) {
          continue;
        }
        const std::size_t name_length = std::wcslen(name);
        if (length + 1 + name_length + 3 >= path_chars) {
          continue;
        }
        std::wmemcpy(path + length + 1, name, name_length + 1);
        remove_tree_in(path, length + 1 + name_length);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  path[length] = L'\0';
  RemoveDirectoryW(path);
}

}  // namespace

void crash_end_process(std::intptr_t process) noexcept {
  TerminateProcess(reinterpret_cast<HANDLE>(process), 1);
}

void crash_remove_tree(const NativeChar* path) noexcept {
  const std::size_t length = std::wcslen(path);
  if (length == 0 || length + 3 >= path_chars) {
    return;
  }
  wchar_t buffer[path_chars];
  std::wmemcpy(buffer, path, length + 1);
  remove_tree_in(buffer, length);
}

void pause_briefly() noexcept { Sleep(10); }

void fail_fast_now() noexcept {
  TerminateProcess(GetCurrentProcess(), 0xC0000409u);
  std::abort();
}

}  // namespace platform::detail
