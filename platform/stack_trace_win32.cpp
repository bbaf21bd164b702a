// Stack traces through the system's debug-help library. It names frames from what it can read
// of the module: exports and PDB files everywhere, and, where its implementation reads them
// (as Wine's does), the COFF symbols and DWARF lines that mingw-w64 writes. Windows' own
// dbghelp reads no DWARF, so there a frame of this program may stay unnamed: the report then
// says "<unknown>" rather than guess.
#include <windows.h>

#include <dbghelp.h>

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/stack_trace.hpp"

namespace platform {
namespace {

// The debug-help functions are not thread-safe: every use goes through this lock.
std::mutex& debug_help_lock() {
  static std::mutex lock;
  return lock;
}

// Loads the symbols of every module once; a failure leaves every frame unnamed.
bool symbols_ready(HANDLE process) {
  static const bool ready = [process] {
    SymSetOptions(SymGetOptions() | SYMOPT_LOAD_LINES | SYMOPT_DEFERRED_LOADS | SYMOPT_UNDNAME);
    return SymInitialize(process, nullptr, TRUE) != FALSE;
  }();
  return ready;
}

// mingw-w64 writes the Itanium C++ names that the debug-help library leaves as they are.
std::string demangled(const char* symbol) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(symbol);
}

StackFrame symbolise(HANDLE process, DWORD64 pc) {
  StackFrame frame;
  // A return address points after the call; one byte back is still inside the calling line.
  const DWORD64 inside = pc - 1;
  alignas(SYMBOL_INFO) std::array<char, sizeof(SYMBOL_INFO) + MAX_SYM_NAME> storage{};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage.data());
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = MAX_SYM_NAME;
  DWORD64 displacement = 0;
  if (SymFromAddr(process, inside, &displacement, symbol)) {
    frame.function = demangled(symbol->Name);
  }
  IMAGEHLP_LINE64 line{};
  line.SizeOfStruct = sizeof(line);
  DWORD line_displacement = 0;
  if (SymGetLineFromAddr64(process, inside, &line_displacement, &line) && line.FileName) {
    frame.file = line.FileName;
    frame.line = static_cast<std::uint32_t>(line.LineNumber);
  }
  return frame;
}

}  // namespace

std::vector<StackFrame> capture_stack_trace() {
  std::array<void*, 128> pcs{};
  // Skip this function's own frame: the trace starts at the caller.
  const USHORT count =
      RtlCaptureStackBackTrace(1, static_cast<DWORD>(pcs.size()), pcs.data(), nullptr);
  std::vector<StackFrame> frames;
  frames.reserve(count);
  const HANDLE process = GetCurrentProcess();
  std::lock_guard lock(debug_help_lock());
  const bool named = symbols_ready(process);
  for (USHORT i = 0; i < count; ++i) {
    frames.push_back(named ? symbolise(process, reinterpret_cast<DWORD64>(pcs[i])) : StackFrame{});
  }
  return frames;
}

}  // namespace platform
