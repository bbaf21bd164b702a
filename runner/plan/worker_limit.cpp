/*
 * Settles how many tests run at once and how large a worker's stack is, both through one decimal
 * parser, with bad text stopping the run in the first case and giving the default in the second.
 */
#include "runner/plan/worker_limit.hpp"

#include <cstdint>
#include <limits>

#include "runner/core/decimal.hpp"
#include "runner/core/run_settings.hpp"

namespace runner {
namespace {

// The upper bound given to the parser is size_t's own, so the cast below loses nothing.
std::optional<std::size_t> parse_size(std::string_view text) {
  const auto parsed = parse_decimal(text, std::numeric_limits<std::size_t>::max());
  if (const auto* value = std::get_if<std::uint64_t>(&parsed)) {
    return static_cast<std::size_t>(*value);
  }
  return std::nullopt;
}

}  // namespace

std::variant<std::size_t, RunnerAbort> worker_limit(std::optional<std::size_t> test_threads,
                                                    const platform::EnvReader& env,
                                                    std::size_t processors) {
  if (test_threads) {
    return *test_threads;
  }
  if (const std::optional<std::string> value = env("TEST_THREADS")) {
    const std::optional<std::size_t> parsed = parse_size(*value);
    if (!parsed || *parsed == 0) {
      return RunnerAbort{"TEST_THREADS is `" + *value + "`, should be a positive integer."};
    }
    return *parsed;
  }
  return processors == 0 ? 1 : processors;
}

std::size_t stack_size_from(const std::optional<std::string>& value) {
  if (!value) {
    return default_stack_size;
  }
  // A value of "0" parses and is returned as 0; the default replaces just text that fails to
  // parse.
  return parse_size(*value).value_or(default_stack_size);
}

}  // namespace runner
