/*
 * Answers lookups from a map held inside the returned reader; an absent name gives nullopt, while
 * a name mapped to "" gives an empty string.
 */
#include "testing/env_table.hpp"

#include <optional>
#include <string_view>
#include <utility>

namespace test_support {

platform::EnvReader env_table(EnvTable table) {
  return [table = std::move(table)](std::string_view name) -> std::optional<std::string> {
    const auto found = table.find(name);
    if (found == table.end()) {
      return std::nullopt;
    }
    return found->second;
  };
}

}  // namespace test_support
