#pragma once

#include <memory>

#include "platform/env.hpp"
#include "terminal/console_output.hpp"

namespace terminal {

// The console reports' output on standard output. Without colour, plain writes whose colour
// requests do nothing. With colour, the mechanism chosen from `env`: a terminal description
// (TERM, or the built-in MSYS one), else the Windows console's text attributes, else (POSIX
// without a description) no colour.
std::unique_ptr<ConsoleOutput> make_stdout_console(bool colour, const platform::EnvReader& env);

}  // namespace terminal
