#pragma once

#include <string>
#include <string_view>
#include <system_error>

// The per-platform half of os_error.hpp: how the OS's own error numbers map to kinds and text.
namespace platform::detail {

// The kind word of an errno value (also used for generic-category codes on Windows).
std::string_view errno_kind_name(int value);

// The kind word and the system's message text of a system-category code: errno on POSIX, a
// GetLastError() value on Windows.
std::string_view system_kind_name(int value);
std::string system_message(int value);

// The calling thread's last OS error as a system-category code: errno on POSIX, GetLastError()
// on Windows. Call it right after the failed call, before anything that may set it again.
std::error_code last_error();

}  // namespace platform::detail
