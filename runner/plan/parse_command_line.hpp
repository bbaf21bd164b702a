#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/env.hpp"
#include "runner/core/runner_abort.hpp"
#include "runner/plan/runner_options.hpp"

namespace runner {

// The help text has been written; the process ends with status 0.
struct HelpShown {
  friend bool operator==(const HelpShown&, const HelpShown&) = default;
};

// A bad command line; the caller writes "error: " + message + "\n" to standard error and ends
// with status 101.
struct UsageError {
  std::string message;

  friend bool operator==(const UsageError&, const UsageError&) = default;
};

// Options to list or run with, help shown, a usage error, or a stop of the runner (a malformed
// TEST_SHUFFLE_SEED or time-limit variable) that the caller turns into abort_runner(message).
using ParseOutcome = std::variant<RunnerOptions, HelpShown, UsageError, RunnerAbort>;

// Receives one piece of output text; the product passes the unbuffered standard streams.
using TextWriter = std::function<void(std::string_view text)>;

// Parses the process's arguments (UTF-8, the program path first; the list may be empty).
// Reads environment variables only through `env`, and only those the options call for. Writes
// the help in one call to `write_out`, and the --logfile deprecation warning (no line feed) to
// `write_err` once every check has passed.
ParseOutcome parse_command_line(const std::vector<std::string>& args,
                                const platform::EnvReader& env, const TextWriter& write_out,
                                const TextWriter& write_err);

}  // namespace runner
