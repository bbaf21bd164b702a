/*
 * Passes on the standard library's count, including 0 for unknown.
 */
#include <thread>

#include "platform/processor_count.hpp"

namespace platform {

std::size_t processor_count() { return std::thread::hardware_concurrency(); }

}  // namespace platform
