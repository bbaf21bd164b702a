/*
 * Turns either kind of catalogue entry into one callable that holds a function pointer, not the
 * entry.
 */
#include "runner/exec/selected_tests.hpp"

#include "runner/exec/bencher.hpp"

namespace runner {

std::function<TestResult()> body_of(const TestEntry& entry) {
  if (entry.test != nullptr) {
    return entry.test;
  }
  return [bench = entry.bench] {
    Bencher bencher;
    return bench(bencher);
  };
}

}  // namespace runner
