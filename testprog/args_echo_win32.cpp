// Writes back its arguments (without the program name) as the C runtime split them, each
// followed by a NUL byte, so a test can see exactly what a quoted command line turned into.
// The wide entry takes the runtime's own split of the wide command line; the narrow argv would
// first lose what the ANSI code page cannot hold.
#include <string>
#include <string_view>

#include "platform/std_streams.hpp"
#include "platform/utf8.hpp"

int wmain(int argc, wchar_t** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    out.append(
        platform::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(argv[i]))));
    out.push_back('\0');
  }
  return platform::write_stdout(out) ? 1 : 0;
}
