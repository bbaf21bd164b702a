// Stack traces: RtlCaptureStackBackTrace walks the stack. The frames of this program are named
// from the COFF symbol table that mingw-w64 leaves in the executable, read by the program itself,
// since the system's debug-help library does not reliably read what mingw-w64 writes (Windows'
// own reads no DWARF and no mingw symbol table; Wine's reads the DWARF of a few objects and
// then skips the symbol table). The debug-help library names the frames of the system's DLLs,
// and gives file and line where it finds them; the release build records no line tables, so
// there a frame has its function only. A frame nobody can name says "<unknown>".
#include <windows.h>

// dbghelp.h needs what windows.h declares.
#include <dbghelp.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "platform/coff_symbols.hpp"
#include "platform/demangle.hpp"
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

// The symbol table of this program's own executable, read once; empty when it was stripped or
// cannot be read.
const CoffSymbols& own_symbols() {
  static const CoffSymbols symbols = [] {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (n == 0) {
        return CoffSymbols{};
      }
      if (n < path.size()) {
        path.resize(n);
        break;
      }
      path.resize(path.size() * 2);
    }
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    return CoffSymbols::parse(image);
  }();
  return symbols;
}

// The name of the function of this program that holds `address`, if any.
std::string own_function_at(DWORD64 address) {
  const auto base = reinterpret_cast<DWORD64>(GetModuleHandleW(nullptr));
  if (address < base || address - base > 0xFFFFFFFFu) {
    return {};
  }
  const auto name = own_symbols().function_at(static_cast<std::uint32_t>(address - base));
  return name ? demangle(name->c_str()) : std::string();
}

StackFrame symbolise(HANDLE process, DWORD64 pc) {
  StackFrame frame;
  // A return address points after the call; one byte back is still inside the calling line.
  const DWORD64 inside = pc - 1;
  frame.function = own_function_at(inside);
  alignas(SYMBOL_INFO) std::array<char, sizeof(SYMBOL_INFO) + MAX_SYM_NAME> storage{};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage.data());
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = MAX_SYM_NAME;
  DWORD64 displacement = 0;
  if (frame.function.empty() && SymFromAddr(process, inside, &displacement, symbol)) {
    frame.function = demangle(symbol->Name);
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
  // Without the debug-help library the program's own frames are still named.
  const bool helped = symbols_ready(process);
  for (USHORT i = 0; i < count; ++i) {
    const auto pc = reinterpret_cast<DWORD64>(pcs[i]);
    frames.push_back(helped ? symbolise(process, pc) : StackFrame{own_function_at(pc - 1), {}, 0});
  }
  return frames;
}

}  // namespace platform
