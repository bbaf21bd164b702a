#pragma once

namespace platform {

// Has `handler` called by exit() and, where the C library has it, by quick_exit() (the mingw
// runtime on the old C library has none).
void call_at_exit(void (*handler)());

// Ends the process at once with `status`, after the exit cleanups and after flushing the C and
// C++ standard streams, without running static destructors: abandoned tests may still be running
// and using them.
[[noreturn]] void end_process(int status);

// What a program's main returns once its run is over. On Windows the process ends here, as
// end_process ends it: among the mingw runtime's exit handlers is the deletion of the C++
// runtime's thread-local key, and its lock, which every thread's end takes, has been seen left
// taken after a run with many threads (under Wine: the last line written, then a wait forever).
// Elsewhere `status` comes back for main to return, so that exit handlers such as a leak
// checker's still run.
int leave_main(int status);

// The platform's fail-fast termination (status 0xC0000409 on Windows, SIGABRT elsewhere), after
// the crash cleanups; a crash handler does not see it: the failure has been reported already.
[[noreturn]] void fail_fast();

}  // namespace platform
