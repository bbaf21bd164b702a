#pragma once

#include <string>

namespace platform {

// The machine's host name as the OS knows it (the DNS host name on Windows), in UTF-8; empty
// when the OS cannot tell.
std::string host_name();

}  // namespace platform
