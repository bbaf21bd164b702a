#pragma once

namespace platform {

// Has `handler` called by exit() and, where the C library has it, by quick_exit() (the mingw
// runtime on the old C library has none).
void call_at_exit(void (*handler)());

// Ends the process at once with `status`, after the exit cleanups and after flushing the C and
// C++ standard streams, without running static destructors: abandoned tests may still be running
// and using them.
[[noreturn]] void end_process(int status);

// The platform's fail-fast termination (status 0xC0000409 on Windows, SIGABRT elsewhere), after
// the crash cleanups; a crash handler does not see it: the failure has been reported already.
[[noreturn]] void fail_fast();

}  // namespace platform
