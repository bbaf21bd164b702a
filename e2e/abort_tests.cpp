// A second test program on the runner library, for the ways an abort ends: kept apart from
// fixture_tests.cpp so that program's listings and summaries stay as they are.
#include <iostream>

#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "runner/exec/test_registry.hpp"

namespace {

// An abort inside a function that must not throw cannot unwind: it ends the whole process.
void check_without_unwinding() noexcept { runner::abort_test("cannot unwind from here"); }

}  // namespace

RUNNER_TEST(aborts_where_it_cannot_unwind) {
  std::cout << "last words\n";
  check_without_unwinding();
}
