#pragma once

#include <string_view>
#include <system_error>

namespace platform {

// Writes all of `bytes` straight to the process's standard output (standard error) file,
// bypassing every user-space buffer, so nothing is lost if the process ends abruptly. A piece
// that fits the pipe buffer reaches the file in one write call. Pipes and files get the exact
// bytes; a Windows console gets the UTF-8 as text (UTF-16), and a sequence cut at the end of
// one write is shown with the next. Both hold one process-wide lock while they write, so a
// write from another thread never lands inside this one.
[[nodiscard]] std::error_code write_stdout(std::string_view bytes);
[[nodiscard]] std::error_code write_stderr(std::string_view bytes);

// Writes what the streams still hold back at the end of the process: a UTF-8 sequence cut by the
// last write to a Windows console is shown as U+FFFD. Runs by itself when the process exits
// normally (once something was written); skipped when another thread holds the lock.
void finish_std_streams();

// Takes that lock for good: from then on only the calling thread's writes reach either stream,
// and every other thread's write waits for ever. For a process that is about to end at once.
void hold_std_streams_until_exit();

}  // namespace platform
