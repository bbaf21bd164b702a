#pragma once

#include <optional>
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

// True when `program` names a batch file (".bat" or ".cmd", in any case), which Windows runs
// through cmd.exe: its command line is read by cmd.exe's rules, not the C runtime's.
bool is_batch_file(std::string_view program);

// True when cmd.exe cannot be given `argument` for a batch file so that it arrives unchanged and
// runs nothing: '%' is expanded even between double quotes, a double quote ends them, and a
// line end or NUL cuts the command line.
bool unsafe_batch_argument(std::string_view argument);

// The command line that makes cmd.exe (started as the application) run the batch file `script`
// with `arguments`, each one that holds anything but letters, digits and #$*+-./:?@\_ (or
// non-ASCII text) enclosed in double quotes, where cmd.exe takes &, |, <, >, ^ and parentheses
// as they are; the batch file sees it with its quotes (%1) or without (%~1). Empty when an
// argument or the script's path is unsafe (unsafe_batch_argument). Portable, tested everywhere.
std::optional<std::string> windows_batch_command_line(std::string_view script,
                                                      const std::vector<std::string>& arguments);

}  // namespace platform
