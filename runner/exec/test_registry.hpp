#pragma once

#include <optional>

#include "runner/core/runner_abort.hpp"
#include "runner/exec/test_catalogue.hpp"

namespace runner {

// Every test and benchmark marked in this executable (test_markers.hpp), sorted by name in
// byte order. Built on the first call, which must come after static initialisation (from main
// or later); the same read-only span is returned afterwards, from any thread.
TestCatalogue registered_catalogue();

// The stop for a catalogue (sorted by name) that holds two entries of one name.
std::optional<RunnerAbort> check_unique_names(TestCatalogue catalogue);

namespace detail {

// Adds `entry` to the registry during static initialisation: an intrusive list through the
// markers' own registration objects, so it needs no storage of its own, has no size limit and
// needs no destruction at exit, when abandoned tests may still run.
struct TestRegistration {
  explicit TestRegistration(const TestEntry& entry) noexcept;

  const TestEntry* entry;
  const TestRegistration* next;
};

}  // namespace detail
}  // namespace runner
