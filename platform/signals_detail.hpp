#pragma once

#include <cstdint>
#include <string_view>

// The portable half of signals.hpp that the per-platform halves use.
namespace platform::detail {

// Records that the calling thread runs the test `name` (static storage); returns the record's
// slot, or -1 when the fixed table is full (the test then goes unnamed in a crash line).
int note_running_test(std::string_view name);
void forget_running_test(int slot);

// Writes the crash line for `what` (a signal or exception text) to standard error, naming the
// tests of the fixed table and the one of the crashed thread `thread` (an OS thread
// identifier); async-signal-safe.
void write_crash_line(std::string_view what, std::uint64_t thread);

// Records that a stop request has come (stop_has_begun); async-signal-safe.
void mark_stop_begun() noexcept;

}  // namespace platform::detail
