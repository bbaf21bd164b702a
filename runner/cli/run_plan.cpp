/*
 * Turns the options, environment, clock and console state into one finished plan, so that later
 * steps need not consult them again. Settings that can stop the runner are handled first, workers
 * before seed, and the first stop is returned in place of a plan. Everything after them falls back
 * to a default or an absent value.
 */
#include "runner/cli/run_plan.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "runner/core/decimal.hpp"
#include "runner/exec/worker_limit.hpp"

namespace runner {
namespace {

bool colour_on(const RunnerOptions& options, bool stdout_is_console) {
  switch (options.color) {
    case ColorMode::Always:
      return true;
    case ColorMode::Never:
      return false;
    case ColorMode::Auto:
      break;
  }
  // Reached only for Auto; Always and Never have returned regardless of capture and console.
  return !options.no_capture && stdout_is_console;
}

std::optional<std::uint64_t> run_timeout_from(const std::optional<std::string>& value) {
  if (!value) {
    return std::nullopt;
  }
  // Far beyond any run, and small enough that milliseconds of it still fit a 64-bit count.
  constexpr std::uint64_t max_seconds = std::numeric_limits<std::uint32_t>::max();
  const auto parsed = parse_decimal(*value, max_seconds);
  const auto* seconds = std::get_if<std::uint64_t>(&parsed);
  // A null pointer means the parse gave something other than a number; it is treated like 0, as no
  // timeout.
  if (seconds == nullptr || *seconds == 0) {
    return std::nullopt;
  }
  return *seconds;
}

}  // namespace

std::variant<RunPlan, RunnerStop> plan_run(const RunnerOptions& options, const PlanInputs& inputs) {
  RunPlan plan;
  auto workers = worker_limit(options.test_threads, inputs.env, inputs.processors);
  if (auto* stop = std::get_if<RunnerStop>(&workers)) {
    return std::move(*stop);
  }
  plan.workers = std::get<std::size_t>(workers);
  plan.stack_size = stack_size_from(inputs.env("TEST_MIN_STACK"));

  auto seed = choose_shuffle_seed(options, inputs.clock);
  if (auto* stop = std::get_if<RunnerStop>(&seed)) {
    return std::move(*stop);
  }
  plan.shuffle_seed = std::get<std::optional<std::uint64_t>>(seed);

  plan.colour = colour_on(options, inputs.stdout_is_console);
  plan.capture = !options.no_capture;
  plan.timing = options.timing;
  plan.run_timeout_seconds = run_timeout_from(inputs.env("TEST_TIMEOUT"));
  return plan;
}

bool backtraces_wanted(const platform::EnvReader& env) {
  const std::optional<std::string> value = env("TEST_BACKTRACE");
  // Only the exact text "0" turns backtraces off; a variable that is set but empty, or "00", turns
  // them on.
  return value.has_value() && *value != "0";
}

}  // namespace runner
