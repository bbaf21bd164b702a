#pragma once

#include <cstddef>

namespace platform {

// The number of logical processors the OS reports for the machine; 0 when it cannot tell.
std::size_t processor_count();

}  // namespace platform
