#include "platform/pipe.hpp"

#include <utility>

namespace platform {

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  if (this != &other) {
    reset();
    m_value = other.release();
  }
  return *this;
}

std::intptr_t UniqueHandle::release() { return std::exchange(m_value, invalid); }

}  // namespace platform
