#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/utf8.hpp"

namespace platform {
namespace {

// The pipe's name as the file system reports it ("\msys-...-pty0-to-master"); empty when the
// query fails.
std::string pipe_file_name(HANDLE handle) {
  // FILE_NAME_INFO holds a length and the name in place; a pipe name is far below this size.
  std::vector<unsigned char> buffer(sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(WCHAR));
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(),
                                    static_cast<DWORD>(buffer.size()))) {
    return {};
  }
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
  const std::size_t units = info->FileNameLength / sizeof(WCHAR);
  std::u16string name(units, u'\0');
  for (std::size_t i = 0; i < units; ++i) {
    name[i] = static_cast<char16_t>(info->FileName[i]);
  }
  return utf16_to_utf8(name);
}

}  // namespace

bool stdout_is_interactive_console() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    return true;
  }
  if (GetFileType(handle) != FILE_TYPE_PIPE) {
    return false;
  }
  return is_terminal_pty_pipe_name(pipe_file_name(handle));
}

bool console_attributes_available() { return true; }

std::optional<std::uint16_t> stdout_console_attributes() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(info.wAttributes);
}

void set_stdout_console_attributes(std::uint16_t attributes) {
  // Fails when standard output is redirected; the colour is then simply not shown.
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), attributes);
}

}  // namespace platform
