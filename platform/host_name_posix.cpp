#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/host_name.hpp"

namespace platform {

std::string host_name() {
  // POSIX leaves the text unterminated when it is cut at the buffer's end; 256 bytes hold every
  // name a resolver accepts, and the last byte stays a terminator.
  std::array<char, 257> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) {
    return {};
  }
  return std::string(name.data(), strnlen(name.data(), name.size()));
}

}  // namespace platform
