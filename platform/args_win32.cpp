#include <windows.h>
// shellapi.h needs the declarations of windows.h first.
#include <shellapi.h>

#include "platform/args.hpp"
#include "platform/utf8.hpp"

namespace platform {

std::variant<std::vector<std::string>, InvalidArgument> process_arguments(int, char**) {
  // argv of the narrow entry went through the ANSI code page and lost what it cannot hold; the
  // wide command line still has every argument as the parent passed it.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return std::vector<std::string>{};
  }
  std::vector<std::string> arguments;
  std::variant<std::vector<std::string>, InvalidArgument> result;
  bool valid = true;
  for (int i = 0; i < count && valid; ++i) {
    const std::u16string_view text(reinterpret_cast<const char16_t*>(wide[i]));
    std::string argument;
    if (!utf16_to_utf8_strict(text, argument)) {
      result = InvalidArgument{static_cast<std::size_t>(i)};
      valid = false;
    }
    arguments.push_back(std::move(argument));
  }
  LocalFree(wide);
  if (valid) {
    result = std::move(arguments);
  }
  return result;
}

}  // namespace platform
