#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform {

// True when standard output is an interactive console: on Windows a console (the console-mode
// query succeeds) or the pipe an MSYS or Cygwin terminal presents as its pseudo-terminal; on
// POSIX a terminal (isatty).
bool stdout_is_interactive_console();

// True for the file name (the part after the last backslash, or the whole name) of a pipe that
// an MSYS or Cygwin terminal uses as its pseudo-terminal: "msys-" or "cygwin-" followed
// somewhere by "-pty". Portable, so it is tested on every platform.
bool is_terminal_pty_pipe_name(std::string_view pipe_name);

// True where the console has text attributes (Windows); elsewhere the calls below do nothing.
bool console_attributes_available();

// The text attribute of standard output's screen buffer, or nothing when standard output is
// not a console.
std::optional<std::uint16_t> stdout_console_attributes();

// Sets the text attribute of standard output's screen buffer. Failure (not a console) is
// ignored on purpose: colour then simply does not show.
void set_stdout_console_attributes(std::uint16_t attributes);

// Flushes the C and C++ library buffers of standard output, so text a test printed through
// them before a colour change keeps its colour. Returns the error of a failed flush.
[[nodiscard]] std::error_code flush_stdout_buffers();

}  // namespace platform
