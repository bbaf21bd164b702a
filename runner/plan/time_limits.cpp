/*
 * Turns three environment variables of the form "warn,critical", in whole milliseconds, into the
 * time limits of a run. Each one goes through the same steps: split at the first comma, parse both
 * halves, compare them, then store them as nanoseconds. An unset variable keeps the limits that
 * the fresh settings start with. The first malformed one ends the reading with a stop, so partly
 * read settings are not returned.
 */
#include "runner/plan/time_limits.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "runner/core/decimal.hpp"

namespace runner {
namespace {

using std::chrono::nanoseconds;

// Whole milliseconds as one decimal that fits in 64 bits.
std::optional<std::uint64_t> parse_millis(std::string_view text) {
  const auto parsed = parse_decimal(text, std::numeric_limits<std::uint64_t>::max());
  if (const auto* value = std::get_if<std::uint64_t>(&parsed)) {
    return *value;
  }
  return std::nullopt;
}

// Milliseconds past what nanoseconds can hold (about 292 years) saturate: such a limit is never
// reached, and the order of the two limits was checked on the exact values before.
nanoseconds millis_to_duration(std::uint64_t millis) {
  // The cast rounds down, to 9223372036854 ms with a 64-bit count: that many milliseconds still
  // fit in nanoseconds, and one more would overflow in the conversion below.
  constexpr auto max_millis = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(nanoseconds::max()).count());
  if (millis > max_millis) {
    return nanoseconds::max();
  }
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(millis));
}

// Reads one variable into `limits`; returns the stop message when it is malformed.
std::optional<std::string> read_limits(std::string_view name, const platform::EnvReader& env,
                                       TimeLimits& limits) {
  const std::optional<std::string> value = env(name);
  if (!value) {
    return std::nullopt;
  }
  // The first comma splits, so "1,2,3" gives "1" and "2,3", and the second half is then refused as
  // a number.
  const std::size_t comma = value->find(',');
  if (comma == std::string::npos) {
    return "Duration variable " + std::string(name) +
           " expected to have 2 numbers separated by comma, but got " + *value;
  }
  const std::string_view text = *value;
  const std::string_view warn_text = text.substr(0, comma);
  const std::string_view critical_text = text.substr(comma + 1);
  const std::optional<std::uint64_t> warn = parse_millis(warn_text);
  if (!warn) {
    return "Duration value in variable " + std::string(name) +
           " is expected to be a number, but got " + std::string(warn_text);
  }
  const std::optional<std::uint64_t> critical = parse_millis(critical_text);
  if (!critical) {
    return "Duration value in variable " + std::string(name) +
           " is expected to be a number, but got " + std::string(critical_text);
  }
  // Equal limits pass, so "0,0" is accepted.
  if (*warn > *critical) {
    return std::string("Test execution warn time should be less or equal to the critical time");
  }
  // Assigned after all the checks, so a malformed variable leaves `limits` as it was.
  limits = TimeLimits{millis_to_duration(*warn), millis_to_duration(*critical)};
  return std::nullopt;
}

}  // namespace

std::variant<TimingSettings, RunnerAbort> read_timing_settings(bool enforce,
                                                               const platform::EnvReader& env) {
  TimingSettings settings;
  settings.enforce = enforce;
  // With several malformed variables, the order of these three calls decides whose message is
  // reported.
  if (auto message = read_limits("TEST_TIME_UNIT", env, settings.unit)) {
    return RunnerAbort{*std::move(message)};
  }
  if (auto message = read_limits("TEST_TIME_INTEGRATION", env, settings.integration)) {
    return RunnerAbort{*std::move(message)};
  }
  if (auto message = read_limits("TEST_TIME_DOCTEST", env, settings.doc)) {
    return RunnerAbort{*std::move(message)};
  }
  return settings;
}

}  // namespace runner
