#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The kind of an operating-system error as a word ("NotFound", "AlreadyExists",
// "PermissionDenied", ..., "Other"), the same on every platform for the same condition.
std::string_view error_kind_name(const std::error_code& error);

// The debug rendering of an operating-system error shown in abort messages: its code, its kind
// and the system's message text.
std::string debug_string(const std::error_code& error);

}  // namespace platform
