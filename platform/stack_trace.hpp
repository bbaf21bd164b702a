#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One frame of a stack trace, as far as the build lets it be named.
struct StackFrame {
  std::string function;  // demangled; empty when no symbol covers the address
  std::string file;      // empty when the build has no line table for the address
  std::uint32_t line = 0;

  friend bool operator==(const StackFrame&, const StackFrame&) = default;
};

// The calling thread's stack, innermost frame first (this function's caller), each frame
// symbolised from the program's own debug information: functions from the symbol table, file
// and line where the build recorded them, inlined calls as frames of their own where the
// platform tells them apart. Empty when the stack cannot be read.
std::vector<StackFrame> capture_stack_trace();

}  // namespace platform
