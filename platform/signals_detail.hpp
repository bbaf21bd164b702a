#pragma once

#include <cstdint>
#include <string_view>

#include "platform/crash_watch.hpp"

// The portable half of stop_request_watch.hpp and crash_watch.hpp that the per-platform halves
// use.
namespace platform::detail {

// Records that the calling thread runs the test `name` (static storage); returns the record's
// slot, or -1 when the fixed table is full (the test is then counted, and a crash line ends in
// "..." for it).
int note_running_test(std::string_view name);
// Takes back a record of note_running_test, -1 included.
void forget_running_test(int slot);

// Sets the calling thread's own note (what CrashNote::current returns); returns the one before.
std::string_view swap_thread_note(std::string_view name) noexcept;

// The std::terminate handler of report_terminate, installed and removed with a CrashWatch.
void install_terminate_handler();
void restore_terminate_handler();

// Who handles a crash: the first thread to claim it; the same thread claiming again (a crash
// inside its handler) goes straight on to the end, any other waits for the end.
enum class CrashClaim { First, Again, Other };
// `thread` is the claiming thread's current_thread_key.
CrashClaim claim_crash(std::uint64_t thread) noexcept;

// Formats the crash line of write_crash_line into `line`, to be written later (after the
// cleanups, which end the tools and so the tests that the line names).
constexpr std::size_t crash_line_capacity = 4096;
void compose_crash_line(FixedText& line, std::string_view what, std::string_view culprit,
                        std::uint64_t thread);

// Writes the crash line for `what` (a signal or exception text) to standard error, naming the
// tests of the fixed table and `culprit`, the test of the crashed thread (read on that thread),
// or when that is empty the one noted for the thread whose current_thread_key is `thread`;
// async-signal-safe.
void write_crash_line(std::string_view what, std::string_view culprit, std::uint64_t thread);

// The native halves: one unlocked, unbuffered write of `text` to the standard error handle,
// without allocating; and a pause of a few milliseconds that a signal handler may make.
void write_crash_text(std::string_view text) noexcept;
void sleep_for_crash() noexcept;

// Records that a stop request has come (stop_has_begun), and when; async-signal-safe.
void mark_stop_begun() noexcept;

// How long the whole cleanup of a stop may take from its request on, every wait and retry of
// every tree included: the 5 s the system allows a console close, less room for the end.
inline constexpr std::uint32_t stop_cleanup_ms = 3000;

// The milliseconds a cleanup's wait or retry may still take: `wanted`, but once a stop has
// begun no more than what is left of its one deadline (0 past it), however many trees it
// meets. The caller makes its first try all the same. Async-signal-safe.
std::uint32_t cleanup_wait_ms(std::uint32_t wanted) noexcept;

}  // namespace platform::detail
