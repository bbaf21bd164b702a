#include "platform/processor_count.hpp"

#include <thread>

namespace platform {

std::size_t processor_count() { return std::thread::hardware_concurrency(); }

}  // namespace platform
