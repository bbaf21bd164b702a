#pragma once

#include <string_view>
#include <system_error>

// The per-platform half of std_streams.hpp: the unlocked writes.
namespace platform::detail {

enum class StdStream { Out, Err };

// Writes all of `bytes` to the stream's file; the caller holds the streams' lock.
std::error_code write_std_stream(StdStream stream, std::string_view bytes);

// Writes what a stream still holds back (a cut UTF-8 sequence for a Windows console, as
// U+FFFD); the caller holds the streams' lock.
void finish_std_streams_locked();

}  // namespace platform::detail
