#pragma once

// Ends this process the abrupt way the platform offers, with no cleanup and no exit code of its
// own choosing: SIGKILL on POSIX, TerminateProcess with an access-violation code on Windows.
[[noreturn]] void kill_self();
