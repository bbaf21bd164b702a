#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Appends `argument` to `command_line` so that the Microsoft C runtime's splitting gives it back
// unchanged: quoted when empty or holding a blank or tab, with each double quote and the
// backslashes before it (or before the closing quote) doubled as that convention requires.
void append_windows_argument(std::string& command_line, std::string_view argument);

// The command line CreateProcess gets: the program path in double quotes, then each argument
// after one blank. Portable, so it is tested on every platform.
std::string windows_command_line(std::string_view program,
                                 const std::vector<std::string>& arguments);

}  // namespace platform
