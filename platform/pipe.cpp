/*
 * Transfers handle ownership and builds a child's three pipes, all or none.
 */
#include "platform/pipe.hpp"

#include <utility>

namespace platform {

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  if (this != &other) {
    // The handle held so far would leak without this; on self-move it would close the one to keep.
    reset();
    m_value = other.release();
  }
  return *this;
}

std::intptr_t UniqueHandle::release() { return std::exchange(m_value, invalid); }

std::variant<StandardPipes, std::error_code> StandardPipes::create() {
  StandardPipes pipes;
  for (Pipe* pipe : {&pipes.input, &pipes.output, &pipes.error}) {
    auto created = Pipe::create();
    if (auto* error = std::get_if<std::error_code>(&created)) {
      // Pipes already made are closed as `pipes` is destroyed.
      return *error;
    }
    *pipe = std::move(std::get<Pipe>(created));
  }
  return pipes;
}

}  // namespace platform
