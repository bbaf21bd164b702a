#pragma once

#include <cstddef>
#include <functional>

#include "runner/core/test_descriptor.hpp"
#include "runner/exec/test_catalogue.hpp"

namespace runner {

// A catalogue entry taken into a listing or a run, from selection to the worker that runs it.
// It carries what the entry does not: the test's id in the run, its descriptor as selected
// (selection may clear `ignore`), and its body as one callable, whatever kind of entry it is.
struct SelectedTest {
  // 0-based position in the selection, given before any shuffling.
  std::size_t id = 0;
  TestDescriptor descriptor;
  std::function<TestResult()> body;
  // Listed or measured as a benchmark. In a run without --bench a benchmark entry is a plain
  // test that runs its body once, and this is false.
  bool benchmark = false;
};

// The body of `entry`: its test function, or its benchmark function run once, unmeasured.
std::function<TestResult()> body_of(const TestEntry& entry);

}  // namespace runner
