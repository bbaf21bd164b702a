#pragma once

#include <span>
#include <string>

#include "platform/stack_trace.hpp"
#include "runner/core/run_settings.hpp"

namespace runner {

// The backtrace section of an abort report: "stack backtrace:\n", then for each frame
// "  N: <function>\n" (N from 0, "<unknown>" for a frame without a name) and, when its file is
// known, "             at <file>:<line>\n". Short drops the frames above the abort that belong
// to the report and the unwinder, and those below the test's body that belong to the runner,
// and ends with a note on the full style; Full shows every frame. Off gives nothing.
std::string format_backtrace(std::span<const platform::StackFrame> frames, BacktraceStyle style);

}  // namespace runner
