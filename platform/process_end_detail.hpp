#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>

// The native halves of the crash path in process_end.cpp; each is async-signal-safe.
namespace platform::detail {

using NativeChar = std::filesystem::path::value_type;

// Whether `process` can name a started tool: a pid above 1 (never every process, the caller's
// own group or init), or a real HANDLE (never null, nor a pseudo-handle such as -1, the current
// process). Every ending path refuses the rest before any system call.
constexpr bool may_name_a_tool(std::intptr_t process) noexcept { return process > 1; }

// Ends the child `process` (a pid, or a process HANDLE); errors are ignored, and a value that
// cannot name a tool is left alone.
void crash_end_process(std::intptr_t process) noexcept;

// Ends the child `process` and what it started (POSIX: its process group; Windows: the job
// `tree` when it is a real job HANDLE), for ToolGroup::end_tools; errors are ignored, and a
// value that cannot name a tool is left alone.
void end_tool(std::intptr_t process, std::intptr_t tree) noexcept;

// Ends what the tools started beside them (Windows: the tools' job, waited for with a bound, so
// no file stays held in a tree about to be removed, defined beside the job in process_win32.cpp;
// Linux: every child of the runner, end_children(nullptr); nothing elsewhere on POSIX, where
// each tool's process group is ended with the tool and a held file never keeps a directory).
void crash_end_tool_trees() noexcept;

// Linux: makes this process a child subreaper, so that what its tools leave outside their groups
// becomes its child; from then on end_children acts (before, every child is the caller's own
// business). Nothing elsewhere.
void adopt_orphans() noexcept;

// Linux, once adopt_orphans ran: ends every running child of the runner that `spare` (when not
// null) does not keep,
// looking again, for a bounded time, while ending one hands its children to the runner (a
// child subreaper adopts what its tools leave, daemons included). Nothing elsewhere.
// Async-signal-safe when `spare` is.
void end_children(bool (*spare)(std::intptr_t pid) noexcept) noexcept;

// Linux: waits, for a bounded time, until none of the `count` child `processes` runs any more
// (ended, its children handed to the runner); nothing elsewhere. Async-signal-safe.
void wait_children_ended(const std::intptr_t* processes, std::size_t count) noexcept;

// Removes the directory tree at the absolute, NUL-terminated `path` as far as it can, without
// allocating and with memory that does not grow with its depth; false when some of it stays.
// Entries that appear meanwhile are removed too: a directory is read again until it is empty.
bool crash_remove_tree(const NativeChar* path) noexcept;

// Returns at once unless the process is ending (a crash is handled, or the exit cleanups began);
// then waits for the end, which follows. A Windows thread that finishes then parks here instead
// of exiting: under Wine a thread still in its exit when the process is terminated can take the
// whole process down by SIGSEGV, in place of the status the end chose.
void park_while_ending() noexcept;

// How many SpawnGuards found starts refused (each blocks for good from then on): lets a test
// see a late start wait instead of acting, without a timeout.
std::size_t refused_spawn_count() noexcept;

// For tests: when set, a crash or stop pass calls it right after it claimed a slot, before the
// slot's work, so a test can hold a pass there as an interrupted one would be. Null otherwise.
extern std::atomic<void (*)() noexcept> slot_claimed_hook;

// Ends the process through the platform's fail-fast termination, past any crash handler.
[[noreturn]] void fail_fast_now() noexcept;

}  // namespace platform::detail
