#include <windows.h>

#include <string>

#include "platform/atomic_file.hpp"
#include "platform/os_error_detail.hpp"
#include "platform/pipe.hpp"

namespace platform {
namespace {

using detail::last_error;

// The path GetFinalPathNameByHandleW gives, without the \\?\ prefix when a plain path says the
// same: the temporary file's name is built from it and shown in messages.
std::filesystem::path final_path_of(HANDLE file, const std::filesystem::path& fallback) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(
        file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (n == 0) {
      return fallback;
    }
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n);  // n includes the terminator when the buffer was too small
  }
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    return L"\\\\" + buffer.substr(8);
  }
  if (buffer.rfind(L"\\\\?\\", 0) == 0 && buffer.size() < MAX_PATH + 4) {
    return buffer.substr(4);
  }
  return buffer;
}

}  // namespace

std::variant<FileTarget, std::error_code> inspect_file_target(const std::filesystem::path& path) {
  // No access asked: only a look at what is there. Backup semantics opens a directory too.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      // A missing directory shows up as the error of creating the temporary file.
      return FileTarget{TargetKind::Absent, path};
    }
    return std::error_code(static_cast<int>(code), std::system_category());
  }
  const UniqueHandle owner(reinterpret_cast<std::intptr_t>(file));
  // NUL, CON and named pipes are no files on a disk: nothing to rename over them.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return FileTarget{TargetKind::InPlace, path};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info) == 0) {
    return last_error();
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return FileTarget{TargetKind::Directory, path};
  }
  // Only a link needs its final path; any other file keeps the name it was given.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return FileTarget{TargetKind::RegularFile, final_path_of(file, path)};
  }
  return FileTarget{TargetKind::RegularFile, path};
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A reader or a virus scanner that has the old file open without delete sharing makes the
  // rename fail for as long as it holds it, usually a moment: try again, with growing pauses,
  // for about three seconds in all, then give up with the error.
  static constexpr DWORD pauses_ms[] = {10, 20, 40, 80, 150, 250, 400, 500, 500, 500, 500};
  for (const DWORD pause : pauses_ms) {
    // MOVEFILE_REPLACE_EXISTING makes the rename replace the report of an earlier run; without
    // MOVEFILE_COPY_ALLOWED it stays a rename on one volume, never a copy a reader could see
    // half done.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
      return {};
    }
    const DWORD code = GetLastError();
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED &&
        code != ERROR_LOCK_VIOLATION) {
      return {static_cast<int>(code), std::system_category()};
    }
    Sleep(pause);
  }
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return {};
  }
  return last_error();
}

}  // namespace platform
