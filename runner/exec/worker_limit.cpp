/*
 * Both environment settings go through one strict decimal parser, but a bad value ends
 * differently: worker_limit answers with a message, while stack_size_from quietly falls back to
 * its default.
 */
#include "runner/exec/worker_limit.hpp"

#include <limits>

namespace runner {

std::optional<std::size_t> parse_unsigned_decimal(std::string_view text) {
  // The sign goes before the emptiness test, so "+4" gives 4 and a lone "+" is rejected.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::size_t value = 0;
  constexpr std::size_t max = std::numeric_limits<std::size_t>::max();
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::size_t>(c - '0');
    // Tested before multiplying, so the next step cannot wrap. With a 64-bit size_t and value
    // 1844674407370955161, digit 5 still passes and gives the maximum, 18446744073709551615; digit
    // 6 lowers the bound to 1844674407370955160 and is rejected.
    if (value > (max - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

std::variant<std::size_t, std::string> worker_limit(std::optional<std::size_t> test_threads,
                                                    const platform::EnvReader& env,
                                                    std::size_t processors) {
  if (test_threads) {
    return *test_threads;
  }
  if (const std::optional<std::string> value = env("TEST_THREADS")) {
    const std::optional<std::size_t> parsed = parse_unsigned_decimal(*value);
    if (!parsed || *parsed == 0) {
      return "TEST_THREADS is `" + *value + "`, should be a positive integer.";
    }
    return *parsed;
  }
  return processors == 0 ? 1 : processors;
}

std::size_t stack_size_from(const std::optional<std::string>& value) {
  constexpr std::size_t default_size = 2 * 1024 * 1024;
  if (!value) {
    return default_size;
  }
  return parse_unsigned_decimal(*value).value_or(default_size);
}

std::size_t worker_stack_size() {
  static const std::size_t size = stack_size_from(platform::get_env("TEST_MIN_STACK"));
  return size;
}

}  // namespace runner
