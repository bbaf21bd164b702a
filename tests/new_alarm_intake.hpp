#pragma once

namespace intake {

// The three checks of the tool's new-alarm intake. Each runs `vesk` in a sandbox of its own,
// returns when the tool behaved as expected and aborts the running test (runner::abort_test)
// otherwise. Their scratch directory is gone when they return or abort.

// A body on standard input is accepted: exit 0 and NEW-ALARM-SCHEDULED on standard error.
void stdin_body_accepted();
// A body in the file named by --message-file is accepted, likewise.
void message_file_body_accepted();
// A positional body rewritten into a Windows path by a POSIX-emulation shell is rejected:
// a non-zero exit and MSYS-mangled or NEW-ALARM-INVALID on standard error.
void positional_mangled_body_rejected();

}  // namespace intake
