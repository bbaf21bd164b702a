// Both targets are built by GCC (mingw-w64 on Windows), whose names follow the Itanium C++ ABI;
// its runtime both demangles them and names the exception in flight.
#include "platform/demangle.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace platform {

std::string demangle(const char* symbol) {
  if (symbol == nullptr) {
    return {};
  }
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(symbol);
}

std::string handled_exception_type() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type == nullptr ? std::string() : demangle(type->name());
}

}  // namespace platform
