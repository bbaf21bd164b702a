/*
 * Recognises terminal pipes by name alone and empties the output buffers, the C++ stream before
 * the C one.
 */
#include "platform/console.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace platform {

bool is_terminal_pty_pipe_name(std::string_view pipe_name) {
  const auto backslash = pipe_name.rfind('\\');
  if (backslash != std::string_view::npos) {
    pipe_name.remove_prefix(backslash + 1);
  }
  const bool terminal_prefix = pipe_name.starts_with("msys-") || pipe_name.starts_with("cygwin-");
  return terminal_prefix && pipe_name.find("-pty") != std::string_view::npos;
}

std::error_code flush_stdout_buffers() {
  std::cout.flush();
  if (std::fflush(stdout) != 0) {
    return {errno, std::generic_category()};
  }
  // The stream keeps its failed state, so this also reports a write that failed before this call.
  if (!std::cout) {
    return std::make_error_code(std::errc::io_error);
  }
  return {};
}

}  // namespace platform
