#include "platform/thread.hpp"

#include <utility>

namespace platform {

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    if (joinable()) {
      join();
    }
    m_state = std::move(other.m_state);
  }
  return *this;
}

Thread::~Thread() {
  if (joinable()) {
    join();
  }
}

std::string_view shorten_thread_name(std::string_view name, std::size_t max_bytes) {
  if (name.size() <= max_bytes) {
    return name;
  }
  std::size_t cut = max_bytes;
  // Back off over continuation bytes so the kept part stays valid UTF-8.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) {
    --cut;
  }
  return name.substr(0, cut);
}

}  // namespace platform
