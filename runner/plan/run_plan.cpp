#include "runner/plan/run_plan.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/os_string.hpp"
#include "runner/core/decimal.hpp"
#include "runner/plan/worker_limit.hpp"
#include "terminal/terminfo_search.hpp"

namespace runner {
namespace {

bool colour_on(const RunnerOptions& options, const PlanInputs& inputs) {
  switch (options.color) {
    case ColorMode::Always:
      return true;
    case ColorMode::Never:
      return false;
    case ColorMode::Auto:
      break;
  }
  // An empty NO_COLOR counts as unset, as the convention asks.
  const std::optional<std::string> no_color = inputs.env("NO_COLOR");
  const bool refused = no_color.has_value() && !no_color->empty();
  return !options.no_capture && inputs.stdout_is_console && !refused;
}

// A variable naming a file; an empty value counts as unset, as a build system's unset exports
// often arrive.
std::optional<std::filesystem::path> file_variable(const platform::EnvReader& env,
                                                   std::string_view name) {
  std::optional<std::string> value = env(name);
  if (!value || value->empty()) {
    return std::nullopt;
  }
  return platform::path_from_os_string(*value);
}

std::string quoted(const std::string& value) { return "`" + value + "`"; }

// TEST_TOTAL_SHARDS and TEST_SHARD_INDEX: both or neither. A total without an index is refused
// like an index without a total: a build system that shards sets both, so either alone is a
// mistake that would otherwise run every test in every shard.
std::variant<std::optional<Shard>, PlanError> shard_from(const platform::EnvReader& env) {
  const std::optional<std::string> total_text = env("TEST_TOTAL_SHARDS");
  const std::optional<std::string> index_text = env("TEST_SHARD_INDEX");
  if (!total_text && !index_text) {
    return std::optional<Shard>{};
  }
  if (!total_text) {
    return PlanError{"TEST_SHARD_INDEX is " + quoted(*index_text) +
                     " but TEST_TOTAL_SHARDS is not set"};
  }
  if (!index_text) {
    return PlanError{"TEST_TOTAL_SHARDS is " + quoted(*total_text) +
                     " but TEST_SHARD_INDEX is not set"};
  }
  constexpr std::uint64_t max = std::numeric_limits<std::size_t>::max();
  const auto total = parse_decimal(*total_text, max);
  if (!std::holds_alternative<std::uint64_t>(total) || std::get<std::uint64_t>(total) == 0) {
    return PlanError{"TEST_TOTAL_SHARDS is " + quoted(*total_text) +
                     ", should be a positive integer"};
  }
  const auto index = parse_decimal(*index_text, max);
  if (!std::holds_alternative<std::uint64_t>(index) ||
      std::get<std::uint64_t>(index) >= std::get<std::uint64_t>(total)) {
    return PlanError{"TEST_SHARD_INDEX is " + quoted(*index_text) +
                     ", should be a number below TEST_TOTAL_SHARDS (" + *total_text + ")"};
  }
  return std::optional<Shard>{Shard{static_cast<std::size_t>(std::get<std::uint64_t>(index)),
                                    static_cast<std::size_t>(std::get<std::uint64_t>(total))}};
}

// TEST_REPORT_FILE is FORMAT:PATH, FORMAT junit or json; split at the first colon, so a Windows
// path with a drive letter needs nothing special.
std::variant<std::optional<ReportFile>, PlanError> report_file_from(
    const platform::EnvReader& env) {
  const std::optional<std::string> value = env("TEST_REPORT_FILE");
  if (!value || value->empty()) {
    return std::optional<ReportFile>{};
  }
  const std::size_t colon = value->find(':');
  const std::string format = value->substr(0, colon);
  if (colon == std::string::npos || colon + 1 == value->size() ||
      (format != "junit" && format != "json")) {
    return PlanError{"TEST_REPORT_FILE is " + quoted(*value) +
                     ", should be junit:PATH or json:PATH"};
  }
  return std::optional<ReportFile>{
      ReportFile{format == "junit" ? ReportFormat::Junit : ReportFormat::Json,
                 platform::path_from_os_string(std::string_view(*value).substr(colon + 1))}};
}

// A build system running the program as a test gives it a private temporary directory.
std::filesystem::path scratch_base_from(const platform::EnvReader& env,
                                        const std::filesystem::path& system_temp) {
  if (std::optional<std::filesystem::path> test_dir = file_variable(env, "TEST_TMPDIR")) {
    return std::move(*test_dir);
  }
  return system_temp;
}

// A switch variable: on when set to anything but "" or "0".
bool switched_on(const std::optional<std::string>& value) {
  return value && !value->empty() && *value != "0";
}

std::optional<std::uint64_t> run_timeout_from(const std::optional<std::string>& value) {
  if (!value) {
    return std::nullopt;
  }
  // Far beyond any run, and small enough that milliseconds of it still fit a 64-bit count.
  constexpr std::uint64_t max_seconds = std::numeric_limits<std::uint32_t>::max();
  const auto parsed = parse_decimal(*value, max_seconds);
  const auto* seconds = std::get_if<std::uint64_t>(&parsed);
  if (seconds == nullptr || *seconds == 0) {
    return std::nullopt;
  }
  return *seconds;
}

// Far more than any run repeats or retries, and small enough to count in any size_t.
constexpr std::uint64_t max_runs = std::numeric_limits<std::uint32_t>::max();

// TEST_RETRIES: a count, 0 included; empty reads as unset.
std::variant<std::size_t, PlanError> retries_from(const platform::EnvReader& env) {
  const std::optional<std::string> value = env("TEST_RETRIES");
  if (!value || value->empty()) {
    return std::size_t{0};
  }
  const auto parsed = parse_decimal(*value, max_runs);
  if (const auto* count = std::get_if<std::uint64_t>(&parsed)) {
    return static_cast<std::size_t>(*count);
  }
  return PlanError{"TEST_RETRIES is " + quoted(*value) + ", should be a number of retries"};
}

// TEST_SLOWEST: how many of the slowest tests to name, at least 1; empty reads as unset (0).
std::variant<std::size_t, PlanError> slowest_from(const platform::EnvReader& env) {
  const std::optional<std::string> value = env("TEST_SLOWEST");
  if (!value || value->empty()) {
    return std::size_t{0};
  }
  const auto parsed = parse_decimal(*value, max_runs);
  if (const auto* count = std::get_if<std::uint64_t>(&parsed); count != nullptr && *count > 0) {
    return static_cast<std::size_t>(*count);
  }
  return PlanError{"TEST_SLOWEST is " + quoted(*value) + ", should be a positive number of tests"};
}

// TEST_REPEAT: N or until-fail:N, N at least 1; empty reads as unset.
std::variant<Repeat, PlanError> repeat_from(const platform::EnvReader& env) {
  const std::optional<std::string> value = env("TEST_REPEAT");
  if (!value || value->empty()) {
    return Repeat{};
  }
  constexpr std::string_view until_fail = "until-fail:";
  std::string_view rounds_text = *value;
  const bool stops_at_failure = rounds_text.substr(0, until_fail.size()) == until_fail;
  if (stops_at_failure) {
    rounds_text.remove_prefix(until_fail.size());
  }
  const auto parsed = parse_decimal(rounds_text, max_runs);
  const auto* rounds = std::get_if<std::uint64_t>(&parsed);
  if (rounds == nullptr || *rounds == 0) {
    return PlanError{"TEST_REPEAT is " + quoted(*value) +
                     ", should be a positive number of rounds or until-fail:ROUNDS"};
  }
  return Repeat{static_cast<std::size_t>(*rounds), stops_at_failure};
}

// TOOLCHECK_TIME_LIMIT: seconds, with decimals if wanted, above zero; empty reads as unset. A
// part of a millisecond counts as a whole one, so no limit reads as zero.
std::variant<std::optional<std::chrono::milliseconds>, PlanError> tool_time_limit_from(
    const platform::EnvReader& env) {
  const std::optional<std::string> value = env("TOOLCHECK_TIME_LIMIT");
  if (!value || value->empty()) {
    return std::optional<std::chrono::milliseconds>{};
  }
  const PlanError bad{"TOOLCHECK_TIME_LIMIT is " + quoted(*value) +
                      ", should be a positive number of seconds, such as 30 or 2.5"};
  const std::string_view text = *value;
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const bool digits_only =
      std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Far beyond any tool run, and small enough that its milliseconds fit any clock's count.
  constexpr std::uint64_t max_seconds = 1'000'000'000;
  std::uint64_t seconds = 0;
  if (!whole.empty()) {
    const auto parsed = parse_decimal(whole, max_seconds);
    if (!std::holds_alternative<std::uint64_t>(parsed)) {
      return bad;
    }
    seconds = std::get<std::uint64_t>(parsed);
  }
  if (!digits_only || (whole.empty() && fraction.empty()) ||
      (point != std::string_view::npos && fraction.empty())) {
    return bad;
  }
  // The first three decimals are milliseconds; any digit after them that is not 0 adds one.
  std::uint64_t millis = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    millis =
        millis * 10 + (i < fraction.size() ? static_cast<std::uint64_t>(fraction[i] - '0') : 0);
  }
  if (fraction.size() > 3 && fraction.find_first_not_of('0', 3) != std::string_view::npos) {
    ++millis;
  }
  const std::uint64_t total = seconds * 1000 + millis;
  if (total == 0) {
    return bad;
  }
  return std::optional<std::chrono::milliseconds>{
      std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(total))};
}

}  // namespace

std::variant<RunPlan, RunnerAbort, PlanError> plan_run(const RunnerOptions& options,
                                                       const PlanInputs& inputs) {
  RunPlan plan;
  plan.selection = options;
  plan.format = options.format;
  plan.logfile = options.logfile;
  auto workers = worker_limit(options.test_threads, inputs.env, inputs.processors);
  if (auto* stop = std::get_if<RunnerAbort>(&workers)) {
    return std::move(*stop);
  }
  plan.run.workers = std::get<std::size_t>(workers);
  plan.run.stack_size = stack_size_from(inputs.env("TEST_MIN_STACK"));

  auto seed = choose_shuffle_seed(options, inputs.clock);
  if (auto* stop = std::get_if<RunnerAbort>(&seed)) {
    return std::move(*stop);
  }
  plan.shuffle_seed = std::get<std::optional<std::uint64_t>>(seed);

  plan.colour = colour_on(options, inputs);
  if (plan.colour) {
    plan.terminal = terminal::choose_terminal_description(inputs.env);
  }
  plan.run.capture = !options.no_capture;
  plan.run.tests_enabled = options.tests_enabled;
  plan.run.timing = options.timing;
  plan.run.show_output = options.show_output;

  // The test protocol of distributed build systems: their variables need no unstable gate.
  plan.run.fail_fast = options.fail_fast || inputs.env("TESTBRIDGE_TEST_RUNNER_FAIL_FAST") == "1";
  auto shard = shard_from(inputs.env);
  if (auto* error = std::get_if<PlanError>(&shard)) {
    return std::move(*error);
  }
  plan.shard = std::get<std::optional<Shard>>(shard);
  plan.shard_status_file = file_variable(inputs.env, "TEST_SHARD_STATUS_FILE");
  plan.premature_exit_file = file_variable(inputs.env, "TEST_PREMATURE_EXIT_FILE");
  if (auto xml = file_variable(inputs.env, "XML_OUTPUT_FILE")) {
    plan.report_files.push_back(ReportFile{ReportFormat::Junit, std::move(*xml)});
  }
  auto report_file = report_file_from(inputs.env);
  if (auto* error = std::get_if<PlanError>(&report_file)) {
    return std::move(*error);
  }
  if (auto& file = std::get<std::optional<ReportFile>>(report_file)) {
    // Two documents renamed into one place would silently keep only the last.
    if (!plan.report_files.empty() &&
        inputs.same_file(plan.report_files.front().path, file->path)) {
      const std::filesystem::path& xml = plan.report_files.front().path;
      std::string message = "XML_OUTPUT_FILE and TEST_REPORT_FILE name the same report file " +
                            platform::os_string_of(xml);
      if (file->path != xml) {
        message += " (also as " + platform::os_string_of(file->path) + ")";
      }
      return PlanError{std::move(message)};
    }
    plan.report_files.push_back(std::move(*file));
  }
  plan.run_timeout_seconds = run_timeout_from(inputs.env("TEST_TIMEOUT"));
  plan.fail_if_no_tests = switched_on(inputs.env("TEST_FAIL_IF_NO_TESTS"));
  plan.annotations =
      inputs.env("GITHUB_ACTIONS") == "true" && inputs.env("TEST_ANNOTATIONS") != "0";
  plan.scratch_base = scratch_base_from(inputs.env, inputs.system_temp);
  auto retries = retries_from(inputs.env);
  if (auto* error = std::get_if<PlanError>(&retries)) {
    return std::move(*error);
  }
  plan.run.retries = std::get<std::size_t>(retries);
  auto slowest = slowest_from(inputs.env);
  if (auto* error = std::get_if<PlanError>(&slowest)) {
    return std::move(*error);
  }
  plan.slowest = std::get<std::size_t>(slowest);
  if (const auto history = inputs.env("TEST_HISTORY_FILE"); history && !history->empty()) {
    plan.history_file = platform::path_from_os_string(*history);
  }
  plan.rerun_failed = switched_on(inputs.env("TEST_RERUN_FAILED"));
  if (plan.rerun_failed && !plan.history_file) {
    return PlanError{"TEST_RERUN_FAILED is set, but TEST_HISTORY_FILE is not"};
  }
  auto repeat = repeat_from(inputs.env);
  if (auto* error = std::get_if<PlanError>(&repeat)) {
    return std::move(*error);
  }
  plan.repeat = std::get<Repeat>(repeat);
  plan.driver_files.warnings_file = file_variable(inputs.env, "TEST_WARNINGS_OUTPUT_FILE");
  plan.driver_files.infrastructure_failure_file =
      file_variable(inputs.env, "TEST_INFRASTRUCTURE_FAILURE_FILE");
  plan.driver_files.undeclared_outputs_dir =
      file_variable(inputs.env, "TEST_UNDECLARED_OUTPUTS_DIR");
  plan.tool_check.update_golden = switched_on(inputs.env("TOOLCHECK_UPDATE_GOLDEN"));
  plan.tool_check.keep_failed_scratch = switched_on(inputs.env("TOOLCHECK_KEEP_SCRATCH"));
  plan.golden.review = inputs.env("TOOLCHECK_UPDATE_GOLDEN") == "review";
  plan.golden.ci = switched_on(inputs.env("CI"));
  plan.golden.source_dir = file_variable(inputs.env, "TOOLCHECK_SOURCE_DIR");
  auto tool_time_limit = tool_time_limit_from(inputs.env);
  if (auto* error = std::get_if<PlanError>(&tool_time_limit)) {
    return std::move(*error);
  }
  plan.tool_check.time_limit = std::get<std::optional<std::chrono::milliseconds>>(tool_time_limit);
  return plan;
}

std::variant<RunnerOptions, PlanError> with_tag_selection(RunnerOptions options,
                                                          const platform::EnvReader& env) {
  const std::optional<std::string> text = env("TEST_TAGS");
  if (!text || text->empty()) {
    return options;
  }
  auto parsed = TagExpression::parse(*text);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    return PlanError{"TEST_TAGS `" + *text + "` " + *error};
  }
  options.tags = std::get<TagExpression>(std::move(parsed));
  return options;
}

RunnerOptions with_protocol_filter(RunnerOptions options, const platform::EnvReader& env) {
  std::optional<std::string> filter = env("TESTBRIDGE_TEST_ONLY");
  if (filter && !filter->empty()) {
    options.filters.push_back(std::move(*filter));
  }
  return options;
}

BacktraceStyle backtrace_style(const platform::EnvSnapshot& env) {
  if (!env.is_set("TEST_BACKTRACE")) {
    return BacktraceStyle::Off;
  }
  const std::optional<std::string> value = env.text("TEST_BACKTRACE");
  if (value == "0") {
    return BacktraceStyle::Off;
  }
  return value == "full" ? BacktraceStyle::Full : BacktraceStyle::Short;
}

}  // namespace runner
