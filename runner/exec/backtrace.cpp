#include "runner/exec/backtrace.hpp"

#include <algorithm>
#include <string_view>

namespace runner {
namespace {

constexpr std::string_view short_note =
    "note: Some details are omitted, run with `TEST_BACKTRACE=full` for a verbose backtrace.\n";

// Whether `function` is `name` itself (with or without its parameters or template arguments),
// not just some function whose name begins the same way.
bool names(std::string_view function, std::string_view name) {
  if (!function.starts_with(name)) {
    return false;
  }
  const std::string_view rest = function.substr(name.size());
  // "(" parameters, "<" template arguments, "[" an ABI tag, "::" a lambda inside it.
  return rest.empty() || rest.front() == '(' || rest.front() == '<' || rest.front() == '[' ||
         rest.front() == ':';
}

// Frames that only exist because an abort is being reported: the report and the stack capture,
// the process-ending handler, and the C++ runtime's throw and terminate machinery.
bool is_abort_machinery(std::string_view function) {
  constexpr std::string_view exact[] = {
      "platform::capture_stack_trace",
      "runner::abort_test",
      "runner::write_abort_report",
      "runner::abort_runner",
      "runner::(anonymous namespace)::trailer_for_this_report",
      "runner::(anonymous namespace)::on_fatal_abort",
      "std::terminate",
      "std::rethrow_exception",
  };
  constexpr std::string_view prefixes[] = {"__cxxabiv1::", "__cxa_", "_Unwind_", "__gxx_"};
  return std::any_of(std::begin(exact), std::end(exact),
                     [&](std::string_view name) { return names(function, name); }) ||
         std::any_of(std::begin(prefixes), std::end(prefixes),
                     [&](std::string_view prefix) { return function.starts_with(prefix); });
}

// The runner's frames that call a test body (or a thread a test started), and everything below.
bool is_body_caller(std::string_view function) {
  constexpr std::string_view callers[] = {
      "runner::run_test_body",
      "runner::(anonymous namespace)::hand_in",
      "runner::spawn_captured",
      "platform::(anonymous namespace)::thread_entry",
      "main",
  };
  return std::any_of(std::begin(callers), std::end(callers),
                     [&](std::string_view name) { return names(function, name); });
}

// Glue between the runner and a test body: the standard library's callable wrappers (inlined
// ones carry their short names), and the runner's adapters from a marked function to a test
// body. A demangled template function starts with its return type, so the adapters are found
// anywhere in the name.
bool is_call_glue(std::string_view function) {
  return function.starts_with("std::") || function.starts_with("__invoke") ||
         function.find("runner::detail::") != std::string_view::npos ||
         names(function, "runner::body_of");
}

void append_frame(std::string& out, std::size_t number, const platform::StackFrame& frame) {
  out += "  ";
  out += std::to_string(number);
  out += ": ";
  out += frame.function.empty() ? std::string_view("<unknown>") : std::string_view(frame.function);
  out += '\n';
  if (!frame.file.empty()) {
    out += "             at ";
    out += frame.file;
    out += ':';
    out += std::to_string(frame.line);
    out += '\n';
  }
}

}  // namespace

std::string format_backtrace(std::span<const platform::StackFrame> frames, BacktraceStyle style) {
  if (style == BacktraceStyle::Off) {
    return {};
  }
  std::size_t begin = 0;
  std::size_t end = frames.size();
  if (style == BacktraceStyle::Short) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (is_abort_machinery(frames[i].function)) {
        begin = i + 1;
      }
    }
    for (std::size_t i = begin; i < frames.size(); ++i) {
      if (is_body_caller(frames[i].function)) {
        end = i;
        break;
      }
    }
    // The last frame left stays: where the body was inlined into its adapter (an optimised
    // build without inlined-frame information), the adapter is the only frame naming the test.
    while (end > begin + 1 && is_call_glue(frames[end - 1].function)) {
      --end;
    }
  }
  std::string out = "stack backtrace:\n";
  for (std::size_t i = begin; i < end; ++i) {
    append_frame(out, i - begin, frames[i]);
  }
  if (style == BacktraceStyle::Short) {
    out += short_note;
  }
  return out;
}

}  // namespace runner
