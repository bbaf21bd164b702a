#include <cerrno>
#include <cstring>

#include "platform/os_error_detail.hpp"

namespace platform::detail {

std::string_view system_kind_name(int value) { return errno_kind_name(value); }

std::string system_message(int value) {
  // The GNU strerror_r returns its text (possibly a static string), not an int.
  char buffer[256] = {};
  return strerror_r(value, buffer, sizeof buffer);
}

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace platform::detail
