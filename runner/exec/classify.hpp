#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runner/core/test_outcome.hpp"
#include "runner/core/timing_settings.hpp"
#include "runner/exec/test_catalogue.hpp"

namespace runner {

// The entry function returned success.
struct ReturnedSuccess {
  friend bool operator==(const ReturnedSuccess&, const ReturnedSuccess&) = default;
};

// The test aborted with a text payload: an abort message, or a failure text the entry returned.
struct AbortedWithText {
  std::string message;

  friend bool operator==(const AbortedWithText&, const AbortedWithText&) = default;
};

// The test aborted with a payload that is not text; `type_name` is its demangled type.
struct AbortedWithValue {
  std::string type_name;

  friend bool operator==(const AbortedWithValue&, const AbortedWithValue&) = default;
};

// What happened to a started test, before it is judged against its expectation.
using RunResult = std::variant<ReturnedSuccess, AbortedWithText, AbortedWithValue>;

// The result of an entry function that returned: success, or its failure text as a text abort.
RunResult run_result_from_return(const TestResult& returned);

// Inside a handler: the demangled name of the type of the exception being handled, the payload
// of an abort that is neither a TestAbort nor a std::exception ("unknown" when none can be had).
std::string handled_exception_type_name();

// Judges `result` against the test's abort expectation, then applies the time check: under
// enforced limits a would-be pass whose `exec_time` reaches the critical limit becomes
// TimeLimitExceeded. Never returns Ignored.
TestOutcome classify(const TestDescriptor& test, const RunResult& result,
                     std::optional<std::chrono::nanoseconds> exec_time,
                     const std::optional<TimingSettings>& timing);

// A Passed outcome becomes FailedWithMessage "panicked after reporting success" when the
// test's own thread ended by an abort; every other outcome is returned unchanged.
TestOutcome apply_late_abort(TestOutcome outcome, bool thread_aborted);

// `text` in double quotes with \" \\ \n \r \t \0 escapes and \u{hex} for characters that
// cannot be printed; invalid UTF-8 is shown as U+FFFD.
std::string quoted_text(std::string_view text);

}  // namespace runner
