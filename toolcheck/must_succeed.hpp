#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "toolrun/tool_lookup.hpp"

namespace toolcheck {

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
template <typename Value, typename... Errors>
Value must_succeed(std::variant<Value, Errors...> result,
                   std::source_location where = std::source_location::current()) {
  if (result.index() != 0) {
    std::visit(
        [&](const auto& error) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(error)>, Value>) {
            abort_had_to_succeed(debug_rendering(error), where);
          }
        },
        result);
  }
  return std::move(std::get<0>(result));
}

// Takes the command out of a tool lookup, or aborts: with the lookup's own two lines when no
// path names the tool at all, like any other set-up step when the path is no regular file. Either
// failure is also told to the infrastructure failure file (TEST_INFRASTRUCTURE_FAILURE_FILE) as
// "tool lookup" and the test's name with the message.
toolrun::ToolCommand must_prepare(toolrun::PreparedTool prepared,
                                  std::source_location where = std::source_location::current());
// A lookup goes through must_prepare: its unset case is no had-to-succeed failure.
toolrun::ToolCommand must_succeed(toolrun::PreparedTool prepared,
                                  std::source_location where = std::source_location::current()) =
    delete;

}  // namespace toolcheck
