// A test program whose tests have names no identifier can hold: characters that CMake, CTest, a
// shell, the Windows command line or the runner's own parser treat specially. RUNNER_TEST takes
// an identifier, so the catalogue is built by hand. Each test prints "ran <its name>", which
// shows with --show-output; e2e/drivers/check_discovery.cmake runs them through CTest.
//
// ODD_NAMES_RENAME=1 renames the test "renamed_later", as a rebuild would, so that a list of
// tests discovered before reads stale.
#include <algorithm>
#include <array>
#include <cstddef>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/env.hpp"
#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_catalogue.hpp"

namespace {

constexpr std::array<std::string_view, 34> names{
    "semi;colon",
    "two;;semis;",
    "[open",
    "close]",
    "[both]",
    "]=]closes",
    "level]]=]]==]",
    "dollar$",
    "${CMAKE_COMMAND}",
    "$ENV{PATH}",
    "\"double quoted\"",
    "'single quoted'",
    "back\\slash",
    "trailing backslash\\",
    "backslash before quote\\\"",
    "with space",
    "with",
    " leading and trailing ",
    "tab\there",
    "-leading_dash",
    "--list",
    "--",
    "-",
    "#hash",
    "{braces}",
    "a*b?c",
    "<>|&^%!",
    "`tick`",
    "=equals",
    "@at,comma",
    "(paren)",
    "ünïcødé→✓",
    "renamed_later",
    "ignored;odd",
};

constexpr std::string_view renamed = "renamed_later_now";

template <std::size_t I>
runner::TestResult ran() {
  std::string_view name = names[I];
  if (name == "renamed_later" && platform::get_env("ODD_NAMES_RENAME") == "1") {
    name = renamed;
  }
  std::cout << "ran " << name << "\n";
  return std::nullopt;
}

template <std::size_t... I>
std::vector<runner::TestEntry> entries(std::index_sequence<I...>) {
  std::vector<runner::TestEntry> all(names.size());
  ((all[I].descriptor.name = names[I], all[I].test = ran<I>), ...);
  return all;
}

std::vector<runner::TestEntry> sorted_catalogue() {
  std::vector<runner::TestEntry> all = entries(std::make_index_sequence<names.size()>());
  for (runner::TestEntry& entry : all) {
    if (entry.descriptor.name == "renamed_later" && platform::get_env("ODD_NAMES_RENAME") == "1") {
      entry.descriptor.name = renamed;
    }
    entry.descriptor.ignore = entry.descriptor.name == "ignored;odd";
  }
  std::sort(all.begin(), all.end(), [](const runner::TestEntry& a, const runner::TestEntry& b) {
    return a.descriptor.name < b.descriptor.name;
  });
  return all;
}

}  // namespace

runner::TestCatalogue runner::program_catalogue() {
  static const std::vector<runner::TestEntry> catalogue = sorted_catalogue();
  return runner::TestCatalogue(catalogue.data(), catalogue.size());
}
