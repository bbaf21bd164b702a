/*
 * Builds catalogue entries in memory whose bodies do no work and return an empty TestResult. An
 * entry gets either a test function from test() or a bench function from bench(), and the other
 * stays at its default.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "runner/exec/test_catalogue.hpp"

namespace test_support::fixture {

using runner::AbortExpectation;
using runner::Bencher;
using runner::TestEntry;
using runner::TestResult;

inline TestResult passes() { return std::nullopt; }
inline TestResult measures(Bencher&) { return std::nullopt; }

inline TestEntry test(std::string_view name, bool ignore = false,
                      AbortExpectation::Kind abort = AbortExpectation::Kind::NotExpected) {
  // Fields not set here, such as the source position, keep the defaults of TestEntry.
  TestEntry entry;
  entry.descriptor.name = name;
  entry.descriptor.ignore = ignore;
  entry.descriptor.expectation.kind = abort;
  entry.test = passes;
  return entry;
}

inline TestEntry bench(std::string_view name) {
  TestEntry entry;
  entry.descriptor.name = name;
  // The ignore flag and the abort expectation are left at their defaults, as bench() offers no way
  // to set them.
  entry.bench = measures;
  return entry;
}

// The three checks of the product, in catalogue order.
inline const std::array<TestEntry, 3> intake_catalogue{test("message_file_body_accepted"),
                                                       test("positional_mangled_body_rejected"),
                                                       test("stdin_body_accepted")};

}  // namespace test_support::fixture
