#include "runner/exec/test_registry.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <type_traits>

#include "runner/exec/abort_report.hpp"

namespace runner {
namespace {

// Fixed storage rather than a vector: the registry is filled before main and read until the
// process ends, so it must not be destroyed while an abandoned test still runs. A trivially
// destructible array never is.
static_assert(std::is_trivially_destructible_v<TestEntry>);
constexpr std::size_t registry_capacity = 1024;
constinit std::array<TestEntry, registry_capacity> registered{};
constinit std::size_t registered_count = 0;
constinit std::size_t rejected_count = 0;

TestCatalogue sort_registered() {
  if (rejected_count > 0) {
    stop_runner("the test registry holds " + std::to_string(registry_capacity) + " entries; " +
                std::to_string(rejected_count) + " more were marked");
  }
  const auto begin = registered.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(registered_count);
  std::sort(begin, end,
            [](const TestEntry& a, const TestEntry& b) { return a.desc.name < b.desc.name; });
  const auto duplicate = std::adjacent_find(begin, end, [](const TestEntry& a, const TestEntry& b) {
    return a.desc.name == b.desc.name;
  });
  if (duplicate != end) {
    stop_runner("two tests are named " + std::string(duplicate->desc.name));
  }
  return TestCatalogue(registered.data(), registered_count);
}

}  // namespace

TestCatalogue registered_catalogue() {
  // Sorted once, under the thread-safe initialisation of a local static.
  static const TestCatalogue catalogue = sort_registered();
  return catalogue;
}

namespace detail {

TestRegistration::TestRegistration(const TestEntry& entry) noexcept {
  if (registered_count == registry_capacity) {
    ++rejected_count;
    return;
  }
  registered[registered_count++] = entry;
}

}  // namespace detail
}  // namespace runner
