#include "runner/cli/run_plan.hpp"

#include <string>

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
  return !options.no_capture && stdout_is_console;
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
  return plan;
}

BacktraceStyle backtrace_style(const platform::EnvReader& env, bool is_set) {
  if (!is_set) {
    return BacktraceStyle::Off;
  }
  const std::optional<std::string> value = env("TEST_BACKTRACE");
  if (value == "0") {
    return BacktraceStyle::Off;
  }
  return value == "full" ? BacktraceStyle::Full : BacktraceStyle::Short;
}

}  // namespace runner
