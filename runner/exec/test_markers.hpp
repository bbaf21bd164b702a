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
// other test beside it; the tests before and after it still run in parallel),
// runner::tags("slow", "network") (names the test can be selected by, TEST_TAGS; at most 8, each
// of letters, digits, '_', '-', '.' and ':', else the marker does not compile). Without a kind
// attribute the kind is unspecified. The name must follow the marker's parenthesis directly, on
// the same line: its position is computed from the marker's, which is all the compiler reports.
// A test that finds at run time that it cannot run calls runner::skip("reason") (test_skip.hpp).
//
// A table of cases runs one body once per row, each row a test of its own:
//
//   struct Greeting { std::string name; std::string out; };
//   const runner::Row<Greeting> greetings[] = {
//       runner::row("plain", Greeting{"Ada", "Hello, Ada!\n"}),
//       runner::row("two_words", Greeting{"Grace Hopper", "Hello, Grace Hopper!\n"}),
//   };
//   RUNNER_TABLE(greets, greetings, attributes...) {   // body gets `const Greeting& row`
//     ...
//   }
//
// Each row's test is named "<table>/<row>" (greets/plain) and stands at its row() call's line
// (and the column the compiler reports for it); as any marked test it is filtered, listed,
// shuffled, sharded, retried, reported and discovered by itself. The attributes apply to every
// row. The rows must be an array of static storage duration, defined before the marker in the
// same file (so it is initialised first), and written with row(): the compiler reports no
// position of its own for a braced row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runner/core/test_tags.hpp"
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
  std::array<std::string_view, 8> tags{};
  std::size_t tag_count = 0;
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

// Called only for a tag the marker cannot take, so that the marker does not compile.
void invalid_tag_or_too_many_tags();

struct TagsMark {
  std::array<std::string_view, 8> tags{};
  std::size_t count = 0;

  template <typename... Texts>
  constexpr TagsMark operator()(const Texts&... texts) const {
    TagsMark mark;
    ((mark.count < mark.tags.size() ? static_cast<void>(mark.tags[mark.count++] = texts)
                                    : invalid_tag_or_too_many_tags()),
     ...);
    for (std::size_t i = 0; i < mark.count; ++i) {
      if (mark.tags[i].empty()) {
        invalid_tag_or_too_many_tags();
      }
      for (const char c : mark.tags[i]) {
        if (!is_tag_character(c)) {
          invalid_tag_or_too_many_tags();
        }
      }
    }
    return mark;
  }
  constexpr void apply(TestAttributes& attributes) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (attributes.tag_count == attributes.tags.size()) {
        invalid_tag_or_too_many_tags();
      }
      attributes.tags[attributes.tag_count++] = tags[i];
    }
  }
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
// Call it with the test's tags: runner::tags("slow", "network").
inline constexpr TagsMark tags{};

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
  // `attributes` is the marker's static constant: the tags stay where they are.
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
  entry.descriptor.tags.items = std::span(attributes.tags.data(), attributes.tag_count);
  entry.test = test;
  entry.bench = bench;
  return entry;
}

}  // namespace detail

// One row of a table of cases (RUNNER_TABLE): its name, its values and where it was written.
template <typename Values>
struct Row {
  using values_type = Values;

  std::string name;
  Values values;
  std::source_location where;
};

// A row named `name` (the part of its test's name after "<table>/") holding `values`, at the
// caller's position.
template <typename Values>
Row<std::remove_cvref_t<Values>> row(std::string name, Values&& values,
                                     std::source_location where = std::source_location::current()) {
  return {std::move(name), std::forward<Values>(values), where};
}

namespace detail {

template <typename Rows>
using row_values_t = typename std::remove_cvref_t<decltype(std::declval<Rows&>()[0])>::values_type;

template <auto& Rows, auto Body, std::size_t Index>
TestResult run_table_row() {
  Body(Rows[Index].values);
  return termination_result(0);
}

// The registrations of a table's rows, one test each. Built during static initialisation, after
// the rows (defined earlier in the same file), and never changed afterwards.
template <auto& Rows, auto Body>
class TableRegistration {
 public:
  static constexpr std::size_t count = std::size(Rows);

  TableRegistration(std::string_view table, std::string_view path,
                    const TestAttributes& attributes) {
    const std::array<TestFn, count> bodies = row_bodies(std::make_index_sequence<count>{});
    for (std::size_t i = 0; i < count; ++i) {
      m_names[i].append(table).append(1, '/').append(Rows[i].name);
      const std::source_location where = Rows[i].where;
      m_entries[i] = make_entry(m_names[i], path, where, 0, bodies[i], nullptr, attributes);
      m_entries[i].descriptor.end_col = m_entries[i].descriptor.start_col;
      m_registrations[i].emplace(m_entries[i]);
    }
  }
  TableRegistration(const TableRegistration&) = delete;
  TableRegistration& operator=(const TableRegistration&) = delete;

 private:
  template <std::size_t... Index>
  static constexpr std::array<TestFn, count> row_bodies(std::index_sequence<Index...>) {
    return {&run_table_row<Rows, Body, Index>...};
  }

  std::array<std::string, count> m_names;
  std::array<TestEntry, count> m_entries;
  std::array<std::optional<TestRegistration>, count> m_registrations;
};

}  // namespace detail
}  // namespace runner

// A marker's source path and attributes, constants with static storage that its entries view
// (the tags too). Expanded in the marker's own file, so the path is that file's.
#define RUNNER_DETAIL_CONSTANTS(name, ...)                             \
  static constexpr auto name##_runner_path =                           \
      ::runner::detail::source_path<::runner::detail::text_length(     \
          ::std::source_location::current().file_name())>(             \
          ::std::source_location::current().file_name());              \
  static constexpr ::runner::TestAttributes name##_runner_attributes = \
      ::runner::detail::attributes(__VA_ARGS__);

// The entry is constexpr so that every attribute text is a constant with static storage.
#define RUNNER_DETAIL_MARK(marker, name, declaration, test_fn, bench_fn, ...)                      \
  declaration;                                                                                     \
  RUNNER_DETAIL_CONSTANTS(name, __VA_ARGS__)                                                       \
  static constexpr ::runner::TestEntry name##_runner_entry = ::runner::detail::make_entry(         \
      #name, name##_runner_path.view(), ::std::source_location::current(), sizeof(marker) - 1,     \
      test_fn, bench_fn, name##_runner_attributes);                                                \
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

#define RUNNER_TABLE(name, rows, ...)                                                \
  static void name(const ::runner::detail::row_values_t<decltype(rows)>& row);       \
  RUNNER_DETAIL_CONSTANTS(name, __VA_ARGS__)                                         \
  static const ::runner::detail::TableRegistration<rows, &name> name##_runner_table{ \
      #name, name##_runner_path.view(), name##_runner_attributes};                   \
  static void name([[maybe_unused]] const ::runner::detail::row_values_t<decltype(rows)>& row)
