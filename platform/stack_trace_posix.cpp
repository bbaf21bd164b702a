// Stack traces through libbacktrace, the unwinder-and-DWARF reader that GCC builds and ships as a
// static library beside libgcc. It names inlined frames and finds file and line in the
// program's own debug information, which glibc's backtrace_symbols cannot. Its header is not
// installed, so the few entry points used are declared here; their interface has been stable
// since the library first shipped.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/demangle.hpp"
#include "platform/stack_trace.hpp"

// NOLINTBEGIN(readability-identifier-naming): libbacktrace's own names, declared as it does.
extern "C" {
struct backtrace_state;
using backtrace_error_callback = void (*)(void* data, const char* message, int error_number);
using backtrace_full_callback = int (*)(void* data, std::uintptr_t pc, const char* file, int line,
                                        const char* function);
using backtrace_syminfo_callback = void (*)(void* data, std::uintptr_t pc, const char* symbol,
                                            std::uintptr_t value, std::uintptr_t size);
backtrace_state* backtrace_create_state(const char* file, int threaded,
                                        backtrace_error_callback on_error, void* data);
int backtrace_full(backtrace_state* state, int skip, backtrace_full_callback on_frame,
                   backtrace_error_callback on_error, void* data);
int backtrace_syminfo(backtrace_state* state, std::uintptr_t pc,
                      backtrace_syminfo_callback on_symbol, backtrace_error_callback on_error,
                      void* data);
}
// NOLINTEND(readability-identifier-naming)

namespace platform {
namespace {

// A missing debug section or an unreadable executable only costs names; the frames still count.
void ignore_error(void*, const char*, int) {}

// Made once, for all threads: the library caches what it read of the executable in it and
// never frees it, so it lives as long as the process.
backtrace_state* shared_state() {
  static backtrace_state* const state = backtrace_create_state(nullptr, 1, ignore_error, nullptr);
  return state;
}

struct Collector {
  backtrace_state* state;
  std::vector<StackFrame> frames;
  std::vector<std::uintptr_t> pcs;
};

void on_symbol(void* data, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t) {
  try {
    static_cast<StackFrame*>(data)->function = demangle(symbol);
  } catch (...) {
    // Called from C: the frame stays unnamed rather than unwinding through it.
  }
}

int collect_frame(Collector& collector, std::uintptr_t pc, const char* file, int line,
                  const char* function) {
  StackFrame frame;
  if (function != nullptr) {
    // The debug information's name: unqualified (a function inlined at this address).
    frame.function = demangle(function);
  }
  if (file != nullptr && line > 0) {
    frame.file = file;
    frame.line = static_cast<std::uint32_t>(line);
  }
  // The outermost "frame" the unwinder reports past the thread's start has no address.
  if (pc != static_cast<std::uintptr_t>(-1)) {
    collector.frames.push_back(std::move(frame));
    collector.pcs.push_back(pc);
  }
  return 0;
}

// Of the frames reported for one address, the functions inlined there come first and the
// function that holds the code last. That one is named from the symbol table instead, with its
// namespaces and parameters, which the debug information's short name lacks; without a symbol
// the short name stays.
void name_outer_frames(Collector& collector) {
  for (std::size_t i = 0; i < collector.frames.size(); ++i) {
    const bool outermost_here =
        i + 1 == collector.frames.size() || collector.pcs[i + 1] != collector.pcs[i];
    if (outermost_here) {
      StackFrame named;
      backtrace_syminfo(collector.state, collector.pcs[i], on_symbol, ignore_error, &named);
      if (!named.function.empty()) {
        collector.frames[i].function = std::move(named.function);
      }
    }
  }
}

// Called from C: nothing may unwind through it. Running out of memory ends the trace early.
int on_frame(void* data, std::uintptr_t pc, const char* file, int line, const char* function) {
  try {
    return collect_frame(*static_cast<Collector*>(data), pc, file, line, function);
  } catch (...) {
    return 1;
  }
}

}  // namespace

std::vector<StackFrame> capture_stack_trace() {
  Collector collector{shared_state(), {}, {}};
  if (collector.state != nullptr) {
    // Skip this function's own frame: the trace starts at the caller.
    backtrace_full(collector.state, 1, on_frame, ignore_error, &collector);
    name_outer_frames(collector);
  }
  return std::move(collector.frames);
}

}  // namespace platform
