#pragma once

#include <string>

namespace platform {

// The readable C++ name of the compiler's mangled `symbol` (a function symbol or a type's
// `name()`); a name that is not mangled (a C function) comes back as it is, nullptr as "".
std::string demangle(const char* symbol);

// Must be called inside a handler: the readable name of the type of the exception being
// handled; "" when none is, or the compiler cannot tell.
std::string handled_exception_type();

}  // namespace platform
