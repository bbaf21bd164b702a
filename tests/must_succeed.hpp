#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

namespace intake {

// Fails the running test because a set-up step returned an error: the fixed sentence, ": "
// and `debug_rendering`, at the step's location.
[[noreturn]] void abort_had_to_succeed(std::string_view debug_rendering,
                                       std::source_location where);

std::string debug_rendering(const std::error_code& error);

template <typename Error>
std::string debug_rendering(const Error& error) {
  return error.debug_string();
}

// A set-up step that must not fail: returns normally when `error` is clear, else aborts.
void must_succeed(const std::error_code& error,
                  std::source_location where = std::source_location::current());

// Takes the value out of a step's result, or aborts with the error's debug rendering.
template <typename Value, typename Error>
Value must_succeed(std::variant<Value, Error> result,
                   std::source_location where = std::source_location::current()) {
  if (auto* error = std::get_if<Error>(&result)) {
    abort_had_to_succeed(debug_rendering(*error), where);
  }
  return std::move(std::get<Value>(result));
}

}  // namespace intake
