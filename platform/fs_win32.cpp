#include <windows.h>

#include <optional>
#include <string>

#include "platform/env.hpp"
#include "platform/fs.hpp"

namespace platform {
namespace {

// WSAEADDRINUSE, without pulling in the socket headers.
constexpr int address_in_use = 10048;

std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

}  // namespace

std::filesystem::path temp_directory() {
  // A build system running the program as a test gives it a private temporary directory.
  if (const std::optional<std::string> test_dir = get_env("TEST_TMPDIR");
      test_dir && !test_dir->empty()) {
    return std::filesystem::path(std::u8string(test_dir->begin(), test_dir->end()));
  }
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
  if (CreateDirectoryW(path.c_str(), nullptr) == 0) {
    return last_error();
  }
  return {};
}

bool is_name_taken(const std::error_code& error) {
  return error.category() == std::system_category() &&
         (error.value() == ERROR_ALREADY_EXISTS || error.value() == ERROR_FILE_EXISTS ||
          error.value() == address_in_use);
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

std::error_code OutputFile::close() {
  if (m_handle && CloseHandle(reinterpret_cast<HANDLE>(m_handle.release())) == 0) {
    return last_error();
  }
  return {};
}

}  // namespace platform
