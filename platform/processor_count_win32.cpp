#include <windows.h>

#include <thread>

#include "platform/processor_count.hpp"

namespace platform {

std::size_t processor_count() {
  // GetSystemInfo (behind hardware_concurrency) counts only the calling process's processor
  // group, at most 64 processors; a larger machine has several groups.
  const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (all != 0) {
    return all;
  }
  return std::thread::hardware_concurrency();
}

}  // namespace platform
