#pragma once

#include <cstddef>

namespace platform {

// The number of logical processors the OS reports for the machine (on Windows across every
// processor group, not only the process's own); the affinity mask plays no part. 0 when it
// cannot tell.
std::size_t processor_count();

}  // namespace platform
