#include "runner/exec/test_registry.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace runner {
namespace {

// Head of the list of registrations, newest first; filled before main, read once after.
constinit const detail::TestRegistration* registrations = nullptr;

std::vector<TestEntry> sort_registered() {
  // Sorting pointers and copying each entry once afterwards keeps a large catalogue cheap: the
  // entries themselves are many times the size of a pointer.
  std::vector<const TestEntry*> order;
  for (const detail::TestRegistration* r = registrations; r != nullptr; r = r->next) {
    order.push_back(r->entry);
  }
  std::sort(order.begin(), order.end(), [](const TestEntry* a, const TestEntry* b) {
    return a->descriptor.name < b->descriptor.name;
  });
  std::vector<TestEntry> entries;
  entries.reserve(order.size());
  for (const TestEntry* entry : order) {
    entries.push_back(*entry);
  }
  return entries;
}

}  // namespace

TestCatalogue registered_catalogue() {
  // Sorted once, under the thread-safe initialisation of a local static. It is destroyed only by
  // a normal return from main, when no test runs any more; early ends skip static destructors.
  static const std::vector<TestEntry> catalogue = sort_registered();
  return TestCatalogue(catalogue.data(), catalogue.size());
}

namespace detail {

TestRegistration::TestRegistration(const TestEntry& test_entry) noexcept
    : entry(&test_entry), next(registrations) {
  registrations = this;
}

}  // namespace detail
}  // namespace runner

namespace runner {

std::optional<RunnerAbort> check_unique_names(TestCatalogue catalogue) {
  const auto duplicate = std::adjacent_find(catalogue.begin(), catalogue.end(),
                                            [](const TestEntry& a, const TestEntry& b) {
                                              return a.descriptor.name == b.descriptor.name;
                                            });
  if (duplicate == catalogue.end()) {
    return std::nullopt;
  }
  return RunnerAbort{"two tests are named " + std::string(duplicate->descriptor.name)};
}

}  // namespace runner
