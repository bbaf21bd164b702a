#pragma once

#include <optional>
#include <span>
#include <string>

#include "runner/core/test_descriptor.hpp"

namespace runner {

// What a test's entry function returns: nothing on success, else the failure text.
using TestResult = std::optional<std::string>;

class Bencher;

using TestFn = TestResult (*)();
using BenchFn = TestResult (*)(Bencher&);

// A descriptor with its body: exactly one of `test` and `bench` is set.
struct TestEntry {
  TestDescriptor descriptor;
  TestFn test = nullptr;
  BenchFn bench = nullptr;

  bool is_benchmark() const { return bench != nullptr; }
};

// The fixed, read-only catalogue, sorted by name in byte order.
using TestCatalogue = std::span<const TestEntry>;

}  // namespace runner
