#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/fs_detail.hpp"
#include "platform/os_error_detail.hpp"
#include "platform/os_string.hpp"
#include "platform/signals_detail.hpp"

namespace platform {
namespace {

// WSAEADDRINUSE, without pulling in the socket headers.
constexpr int address_in_use = 10048;

using detail::last_error;

}  // namespace

std::filesystem::path system_temp_directory(const EnvSnapshot& /*env*/) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) {
      return {};
    }
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(n);  // n includes the terminator when the buffer was too small
  }
}

std::error_code create_directory_exclusive(const std::filesystem::path& path) {
  // The long form, as the removal takes it: a plain path stops at MAX_PATH.
  if (CreateDirectoryW(detail::long_path(path).c_str(), nullptr) == 0) {
    return last_error();
  }
  return {};
}

bool is_name_taken(const std::error_code& error) {
  return error.category() == std::system_category() &&
         (error.value() == ERROR_ALREADY_EXISTS || error.value() == ERROR_FILE_EXISTS ||
          error.value() == address_in_use);
}

namespace detail {

TreeEntry tree_entry_at(const std::filesystem::path& path, std::error_code& error) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return TreeEntry::Missing;
    }
    error = {static_cast<int>(code), std::system_category()};
    return TreeEntry::Other;
  }
  // A directory symbolic link or junction is a reparse point: removed as it is, never entered.
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  return directory ? TreeEntry::Directory : TreeEntry::Other;
}

namespace {

// Held for a moment by someone else: a tool that was just ended, a scanner, an indexer.
bool transiently_held(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
         code == ERROR_DIR_NOT_EMPTY || code == ERROR_LOCK_VIOLATION;
}

std::error_code remove_tree_entry_once(const std::filesystem::path& path) {
  const auto remove = [&path](DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(path.c_str())
                                                        : DeleteFileW(path.c_str());
  };
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
               ? std::error_code()
               : std::error_code(static_cast<int>(code), std::system_category());
  }
  if (remove(attributes)) {
    return {};
  }
  const DWORD code = GetLastError();
  // Windows refuses to delete what carries the read-only attribute (a tool may well leave such
  // a file in its home); drop the attributes, all the same once it is gone, and try once more.
  if (code == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL) && remove(attributes)) {
    return {};
  }
  return {static_cast<int>(code), std::system_category()};
}

}  // namespace

std::error_code remove_tree_entry(const std::filesystem::path& path) {
  std::error_code error = remove_tree_entry_once(path);
  // In a stop, no later than its one deadline, which every tree shares.
  for (int attempt = 0; attempt < 20 && error && error.category() == std::system_category() &&
                        transiently_held(static_cast<DWORD>(error.value()));
       ++attempt) {
    const DWORD pause = detail::cleanup_wait_ms(50);
    if (pause == 0) {
      break;
    }
    Sleep(pause);
    error = remove_tree_entry_once(path);
  }
  return error;
}

std::error_code list_directory(const std::filesystem::path& path,
                               std::vector<std::filesystem::path>& children) {
  // FindFirstFileW on the path as given: the standard library's listing passed a long path
  // through the C runtime, which listed the current directory instead.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((path.native() + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND
               ? std::error_code()
               : std::error_code(static_cast<int>(code), std::system_category());
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") {
      children.push_back(path / name);
    }
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    return {static_cast<int>(code), std::system_category()};
  }
  return {};
}

std::filesystem::path long_path(const std::filesystem::path& path) {
  std::wstring text = path.native();
  if (text.starts_with(LR"(\\?\)")) {
    return path;
  }
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) {
    return path;
  }
  text = absolute.lexically_normal().native();
  for (wchar_t& c : text) {
    if (c == L'/') {
      c = L'\\';
    }
  }
  while (text.size() > 3 && text.back() == L'\\') {
    text.pop_back();
  }
  if (text.starts_with(LR"(\\.\)")) {
    return path;  // a device path: not a tree
  }
  if (text.starts_with(LR"(\\)")) {
    return LR"(\\?\UNC\)" + text.substr(2);
  }
  if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') {
    return LR"(\\?\)" + text;
  }
  return path;
}

}  // namespace detail

namespace {

// Depth first; a child that cannot go leaves its directory behind, and the walk goes on with the
// child's siblings.
void remove_tree_into(const std::filesystem::path& path, std::error_code& first) {
  std::error_code error;
  const detail::TreeEntry entry = detail::tree_entry_at(path, error);
  if (error) {
    detail::keep_first(first, error);
    return;
  }
  if (entry == detail::TreeEntry::Missing) {
    return;
  }
  if (entry == detail::TreeEntry::Directory) {
    // Listed in full before anything goes, so removing never disturbs the listing.
    std::vector<std::filesystem::path> children;
    detail::keep_first(first, detail::list_directory(path, children));
    for (const std::filesystem::path& child : children) {
      remove_tree_into(child, first);
    }
  }
  detail::keep_first(first, detail::remove_tree_entry(path));
}

}  // namespace

std::error_code remove_tree(const std::filesystem::path& path) {
  std::error_code first;
  remove_tree_into(detail::long_path(path), first);
  return first;
}

std::variant<OutputFile, std::error_code> OutputFile::create(const std::filesystem::path& path) {
  // No security attributes: the handle is not inheritable, so no child started meanwhile
  // keeps the file open.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  return OutputFile(UniqueHandle(reinterpret_cast<std::intptr_t>(file)));
}

std::variant<OutputFile, std::error_code> OutputFile::open_existing(
    const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  return OutputFile(UniqueHandle(reinterpret_cast<std::intptr_t>(file)));
}

std::variant<OutputFile, std::error_code> OutputFile::open_append(
    const std::filesystem::path& path) {
  // Append data without write data: the system puts every write at the current end of file.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  return OutputFile(UniqueHandle(reinterpret_cast<std::intptr_t>(file)));
}

std::error_code OutputFile::close() {
  if (m_handle && CloseHandle(reinterpret_cast<HANDLE>(m_handle.release())) == 0) {
    return last_error();
  }
  return {};
}

}  // namespace platform
