#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "terminal/console_output.hpp"
#include "terminal/terminfo.hpp"

namespace terminal {

// The console reports' output on standard output. Without colour, plain writes whose colour
// requests do nothing. With colour: `description` when there is one (choose_terminal_description
// picks it from the environment: TERM, or the built-in MSYS one), else the Windows console's text
// attributes, else (POSIX without a description) no colour.
std::unique_ptr<ConsoleOutput> make_stdout_console(
    bool colour, const std::optional<TerminalDescription>& description);

// Plain text through `writer`, every colour request doing nothing: a console report whose text
// is gathered before it reaches standard output (a listing).
std::unique_ptr<ConsoleOutput> make_plain_console(
    std::function<std::error_code(std::string_view)> writer);

}  // namespace terminal
