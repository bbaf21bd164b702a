#pragma once

// Marks functions as tests of the runner. A marker stands where the function's head would:
//
//   RUNNER_TEST(name, attributes...) { ... }         body returns nothing: passes unless it aborts
//   RUNNER_TEST_STATUS(name, attributes...) { ... }  body returns a std::int32_t status
//   RUNNER_BENCH(name, attributes...) { ... }        body gets `runner::Bencher& bencher`
//
// Attributes: runner::ignore, runner::ignore("reason"), runner::should_abort,
// runner::should_abort("expected text"), runner::unit_test, runner::integration_test,
// runner::doc_test, runner::fails_to_build, runner::build_only, runner::serial (runs with no
// other test beside it; the tests before and after it still run in parallel). Without a kind
// attribute the kind is unspecified. The name must follow the marker's parenthesis directly, on
// the same line: its position is computed from the marker's, which is all the compiler reports.
// A test that finds at run time that it cannot run calls runner::skip("reason") (test_skip.hpp).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string_view>
#include <type_traits>

#include "runner/exec/bencher.hpp"
#include "runner/exec/termination.hpp"
#include "runner/exec/test_catalogue.hpp"
#include "runner/exec/test_registry.hpp"
#include "runner/exec/test_skip.hpp"

namespace runner {

// The descriptor fields a marker's attributes set.
struct TestAttributes {
  bool ignore = false;
  std::optional<std::string_view> ignore_message;
  AbortExpectation expectation;
  TestKind kind = TestKind::Unspecified;
  bool fails_to_build = false;
  bool build_only = false;
  bool serial = false;
};

struct IgnoreMark {
  std::optional<std::string_view> reason;

  constexpr IgnoreMark operator()(std::string_view why) const { return IgnoreMark{why}; }
  constexpr void apply(TestAttributes& attributes) const {
    attributes.ignore = true;
    attributes.ignore_message = reason;
  }
};

struct ShouldAbortMark {
  AbortExpectation expectation{AbortExpectation::Kind::Expected, {}};

  constexpr ShouldAbortMark operator()(std::string_view expected) const {
    return ShouldAbortMark{{AbortExpectation::Kind::ExpectedWithMessage, expected}};
  }
  constexpr void apply(TestAttributes& attributes) const { attributes.expectation = expectation; }
};

struct KindMark {
  TestKind kind;

  constexpr void apply(TestAttributes& attributes) const { attributes.kind = kind; }
};

struct DocFlagMark {
  bool fails_to_build;
  bool build_only;

  constexpr void apply(TestAttributes& attributes) const {
    attributes.fails_to_build = attributes.fails_to_build || fails_to_build;
    attributes.build_only = attributes.build_only || build_only;
  }
};

struct SerialMark {
  constexpr void apply(TestAttributes& attributes) const { attributes.serial = true; }
};

// Skipped unless ignored tests are asked for; call it with a text to give the reason.
inline constexpr IgnoreMark ignore{};
// Passes only by aborting; call it with a text the abort message must contain.
inline constexpr ShouldAbortMark should_abort{};
inline constexpr KindMark unit_test{TestKind::Unit};
inline constexpr KindMark integration_test{TestKind::Integration};
inline constexpr KindMark doc_test{TestKind::Documentation};
inline constexpr DocFlagMark fails_to_build{true, false};
inline constexpr DocFlagMark build_only{false, true};
inline constexpr SerialMark serial{};

namespace detail {

template <typename... Marks>
constexpr TestAttributes attributes(const Marks&... marks) {
  TestAttributes result;
  (marks.apply(result), ...);
  return result;
}

constexpr std::size_t text_length(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') {
    ++length;
  }
  return length;
}

// A source file's path as the build gives it (relative to the project root), copied at build
// time with the target platform's separator.
template <std::size_t Length>
struct SourcePath {
  char text[Length + 1];

  constexpr std::string_view view() const { return {text, Length}; }
};

template <std::size_t Length>
constexpr SourcePath<Length> source_path(const char* file) {
  constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  SourcePath<Length> path{};
  for (std::size_t i = 0; i < Length; ++i) {
    path.text[i] = file[i] == '/' ? separator : file[i];
  }
  return path;
}

template <auto Body>
TestResult run_test_body() {
  if constexpr (std::is_void_v<decltype(Body())>) {
    Body();
    return termination_result(0);
  } else {
    static_assert(std::is_same_v<decltype(Body()), std::int32_t>);
    return termination_result(Body());
  }
}

template <auto Body>
TestResult run_bench_body(Bencher& bencher) {
  Body(bencher);
  return termination_result(0);
}

// `marker_length` is the length of "MARKER(", which stands between the reported column (the
// marker's first character) and the name's.
constexpr TestEntry make_entry(std::string_view name, std::string_view path,
                               std::source_location where, std::size_t marker_length, TestFn test,
                               BenchFn bench, const TestAttributes& attributes) {
  TestEntry entry;
  entry.descriptor.name = name;
  entry.descriptor.ignore = attributes.ignore;
  entry.descriptor.ignore_message = attributes.ignore_message;
  entry.descriptor.source_path = path;
  entry.descriptor.start_line = where.line();
  entry.descriptor.start_col = where.column() + static_cast<std::uint32_t>(marker_length);
  entry.descriptor.end_line = where.line();
  entry.descriptor.end_col = entry.descriptor.start_col + static_cast<std::uint32_t>(name.size());
  entry.descriptor.expectation = attributes.expectation;
  entry.descriptor.fails_to_build = attributes.fails_to_build;
  entry.descriptor.build_only = attributes.build_only;
  entry.descriptor.kind = attributes.kind;
  entry.descriptor.serial = attributes.serial;
  entry.test = test;
  entry.bench = bench;
  return entry;
}

}  // namespace detail
}  // namespace runner

// The entry is constexpr so that every attribute text is a constant with static storage.
#define RUNNER_DETAIL_MARK(marker, name, declaration, test_fn, bench_fn, ...)                      \
  declaration;                                                                                     \
  static constexpr auto name##_runner_path =                                                       \
      ::runner::detail::source_path<::runner::detail::text_length(                                 \
          ::std::source_location::current().file_name())>(                                         \
          ::std::source_location::current().file_name());                                          \
  static constexpr ::runner::TestEntry name##_runner_entry = ::runner::detail::make_entry(         \
      #name, name##_runner_path.view(), ::std::source_location::current(), sizeof(marker) - 1,     \
      test_fn, bench_fn, ::runner::detail::attributes(__VA_ARGS__));                               \
  static const ::runner::detail::TestRegistration name##_runner_registration{name##_runner_entry}; \
  declaration

#define RUNNER_TEST(name, ...)                                 \
  RUNNER_DETAIL_MARK("RUNNER_TEST(", name, static void name(), \
                     &::runner::detail::run_test_body<&name>, nullptr __VA_OPT__(, ) __VA_ARGS__)

#define RUNNER_TEST_STATUS(name, ...)                                           \
  RUNNER_DETAIL_MARK("RUNNER_TEST_STATUS(", name, static ::std::int32_t name(), \
                     &::runner::detail::run_test_body<&name>, nullptr __VA_OPT__(, ) __VA_ARGS__)

#define RUNNER_BENCH(name, ...)                                                              \
  RUNNER_DETAIL_MARK("RUNNER_BENCH(", name,                                                  \
                     static void name([[maybe_unused]] ::runner::Bencher& bencher), nullptr, \
                     &::runner::detail::run_bench_body<&name> __VA_OPT__(, ) __VA_ARGS__)
