/*
 * Marks a small set of tests and one benchmark with the runner's own macros, then uses GoogleTest
 * to check what registration made of them. The marked functions enter the registry during static
 * initialisation; the checks later read them back through registered_catalogue(), keep those whose
 * source path is this file's, and compare names, attributes and positions, or call the bodies
 * directly. The remaining checks feed hand-made descriptors, statuses and entries to the position
 * checker, the termination rule and the duplicate-name check. Adding, renaming or re-attributing a
 * marked function here means updating the expected name list and the attribute table as well.
 */
#include "runner/exec/test_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/exec/bencher.hpp"
#include "runner/exec/termination.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "testing/read_file.hpp"
#include "testing/runner/test_position.hpp"

// The fixture catalogue, declared out of name order on purpose.
RUNNER_TEST(catalogue_plain) {}

// The bare should_abort expects an abort with no particular text, so "boom" is never compared; the
// row for this entry expects Kind::Expected.
RUNNER_TEST(catalogue_ab, runner::should_abort, runner::unit_test) { runner::abort_test("boom"); }

// The expected text is only a part of the abort message: "boom" is contained in "big boom here".
RUNNER_TEST(catalogue_a_b, runner::should_abort("boom"), runner::integration_test) {
  runner::abort_test("big boom here");
}

RUNNER_TEST(catalogue_ignored, runner::ignore) {}

// The attributes may wrap onto a second line, but the name has to stay on the marker's line
// because its column is computed from the marker's.
RUNNER_TEST(catalogue_ignored_because, runner::ignore("too slow"), runner::doc_test,
            runner::build_only) {}

// The attribute only sets a descriptor flag: the body is compiled with this file like the others,
// so it has to be valid code.
RUNNER_TEST(catalogue_fails_to_build, runner::doc_test, runner::fails_to_build) {}

RUNNER_TEST_STATUS(catalogue_status_zero) { return 0; }

// A negative status shows that the sign reaches the failure text and that every non-zero value
// counts as a failure, not just positive ones.
RUNNER_TEST_STATUS(catalogue_status_failing, runner::integration_test) { return -7; }

RUNNER_BENCH(catalogue_bench, runner::unit_test) {
  bencher.iter([] {});
}

namespace {

using runner::AbortExpectation;
using runner::TestKind;

// The markers store their path with the platform's preferred separator, so the literal is
// converted the same way; otherwise the comparison in fixture_entries() would match nothing where
// that separator is a backslash. Moving this file means changing the literal.
std::string this_source_path() {
  return std::filesystem::path("runner/exec/test_registry_test.cpp").make_preferred().string();
}

// The fixture's entries, in catalogue order; entries of other test files are left out.
using test_support::read_file;

// Filtering preserves the catalogue's name order, which lets the callers compare by index.
std::vector<runner::TestEntry> fixture_entries() {
  std::vector<runner::TestEntry> entries;
  for (const runner::TestEntry& entry : runner::registered_catalogue()) {
    if (entry.descriptor.source_path == this_source_path()) {
      entries.push_back(entry);
    }
  }
  return entries;
}

// Checks order twice: over the whole catalogue, whatever other files register, and then as an
// exact list for this file's entries.
TEST(TestRegistry, CatalogueIsSortedByNameInByteOrder) {
  std::vector<std::string_view> all;
  for (const runner::TestEntry& entry : runner::registered_catalogue()) {
    all.push_back(entry.descriptor.name);
  }
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

  std::vector<std::string_view> names;
  for (const runner::TestEntry& entry : fixture_entries()) {
    // The vector being looped over is a temporary, but the names view the markers' string
    // literals, so they stay valid after it is gone.
    names.push_back(entry.descriptor.name);
  }
  // "_" sorts before "b" in byte order.
  const std::vector<std::string_view> expected = {
      "catalogue_a_b",        "catalogue_ab",
      "catalogue_bench",      "catalogue_fails_to_build",
      "catalogue_ignored",    "catalogue_ignored_because",
      "catalogue_plain",      "catalogue_status_failing",
      "catalogue_status_zero"};
  // A name that is a prefix of another comes first, as catalogue_ignored does before
  // catalogue_ignored_because.
  EXPECT_EQ(names, expected);
}

TEST(TestRegistry, MarkersSetEveryDescriptorField) {
  struct Row {
    std::string_view name;
    bool ignore;
    std::optional<std::string_view> ignore_message;
    AbortExpectation expectation;
    bool fails_to_build;
    bool build_only;
    TestKind kind;
    bool benchmark;
  };
  constexpr AbortExpectation not_expected{};
  constexpr AbortExpectation expected{AbortExpectation::Kind::Expected, {}};
  // Rows stand in catalogue order, not in the order of the markers above, because they are paired
  // with the entries by index.
  const Row rows[] = {
      {"catalogue_a_b",
       false,
       std::nullopt,
       {AbortExpectation::Kind::ExpectedWithMessage, "boom"},
       false,
       false,
       TestKind::Integration,
       false},
      {"catalogue_ab", false, std::nullopt, expected, false, false, TestKind::Unit, false},
      {"catalogue_bench", false, std::nullopt, not_expected, false, false, TestKind::Unit, true},
      {"catalogue_fails_to_build", false, std::nullopt, not_expected, true, false,
       TestKind::Documentation, false},
      {"catalogue_ignored", true, std::nullopt, not_expected, false, false, TestKind::Unspecified,
       false},
      {"catalogue_ignored_because", true, "too slow", not_expected, false, true,
       TestKind::Documentation, false},
      {"catalogue_plain", false, std::nullopt, not_expected, false, false, TestKind::Unspecified,
       false},
      {"catalogue_status_failing", false, std::nullopt, not_expected, false, false,
       TestKind::Integration, false},
      {"catalogue_status_zero", false, std::nullopt, not_expected, false, false,
       TestKind::Unspecified, false},
  };
  const std::vector<runner::TestEntry> entries = fixture_entries();
  // Must stop the test on a mismatch, since the loop indexes rows by the number of entries.
  ASSERT_EQ(entries.size(), std::size(rows));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Row& row = rows[i];
    const runner::TestDescriptor& desc = entries[i].descriptor;
    SCOPED_TRACE(row.name);
    EXPECT_EQ(desc.name, row.name);
    EXPECT_EQ(desc.ignore, row.ignore);
    EXPECT_EQ(desc.ignore_message, row.ignore_message);
    EXPECT_EQ(desc.source_path, this_source_path());
    EXPECT_EQ(desc.expectation, row.expectation);
    EXPECT_EQ(desc.fails_to_build, row.fails_to_build);
    EXPECT_EQ(desc.build_only, row.build_only);
    EXPECT_EQ(desc.kind, row.kind);
    EXPECT_EQ(entries[i].is_benchmark(), row.benchmark);
    // Together with the line above this proves that exactly one of the two function pointers is
    // set.
    EXPECT_EQ(entries[i].test == nullptr, row.benchmark);
  }
}

// Compares the computed positions with the real text, read from the source tree at run time. For
// RUNNER_TEST( at column 1 the marker takes 12 characters, so the name must start at column 13.
TEST(TestRegistry, PositionsPointAtTheNamesInThisFile) {
  const std::string source =
      read_file(std::filesystem::path(PROJECT_SOURCE_DIR) / std::string(this_source_path()));
  ASSERT_FALSE(source.empty());
  for (const runner::TestEntry& entry : fixture_entries()) {
    SCOPED_TRACE(entry.descriptor.name);
    EXPECT_EQ(test_support::check_test_position(source, entry.descriptor), std::nullopt);
    EXPECT_EQ(entry.descriptor.end_line, entry.descriptor.start_line);
  }
}

TEST(TestPosition, ReportsEveryWrongPosition) {
  const std::string source = "// line one\nRUNNER_TEST(alpha_beta) {}\n  alpha\n";
  const auto at = [](std::string_view name, std::uint32_t line, std::uint32_t col,
                     std::uint32_t end_line, std::uint32_t end_col) {
    runner::TestDescriptor descriptor;
    descriptor.name = name;
    descriptor.start_line = line;
    descriptor.start_col = col;
    descriptor.end_line = end_line;
    descriptor.end_col = end_col;
    return descriptor;
  };
  struct Row {
    const char* name;
    runner::TestDescriptor descriptor;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"right", at("alpha_beta", 2, 13, 2, 23), std::nullopt},
      {"name at the end of the file", at("alpha", 3, 3, 3, 8), std::nullopt},
      {"column off by one", at("alpha_beta", 2, 12, 2, 22),
       "alpha_beta at 2:12: the line reads \"RUNNER_TEST(alpha_beta) {}\""},
      {"prefix of a longer name", at("alpha", 2, 13, 2, 18),
       "alpha at 2:13: the name is part of a longer word in \"RUNNER_TEST(alpha_beta) {}\""},
      {"end column not past the name", at("alpha_beta", 2, 13, 2, 22),
       "alpha_beta at 2:13: ends at column 22, not just past the name"},
      {"two lines", at("alpha_beta", 2, 13, 3, 23), "alpha_beta at 2:13: ends on line 3"},
      {"past the last line", at("alpha", 9, 3, 9, 8), "alpha at 9:3: the source has no line 9"},
      {"zero column", at("alpha", 3, 0, 3, 5), "alpha at 3:0: lines and columns start at 1"},
      {"column past the line", at("alpha", 1, 40, 1, 45),
       "alpha at 1:40: the line reads \"// line one\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(test_support::check_test_position(source, row.descriptor), row.expected);
  }
}

TEST(TestRegistry, EntriesApplyTheTerminationRule) {
  std::vector<runner::TestEntry> entries = fixture_entries();
  // Returns a copy of the entry. The name must be one of the fixture's, because the search result
  // is dereferenced directly.
  const auto find = [&](std::string_view name) {
    return *std::find_if(entries.begin(), entries.end(), [&](const runner::TestEntry& entry) {
      return entry.descriptor.name == name;
    });
  };
  EXPECT_EQ(find("catalogue_plain").test(), std::nullopt);
  EXPECT_EQ(find("catalogue_status_zero").test(), std::nullopt);
  EXPECT_EQ(find("catalogue_status_failing").test(),
            "the test returned a termination value with a non-zero status code (-7) which "
            "indicates a failure");
  // The entry function catches nothing, so the abort leaves it as an exception even for a test
  // that expects one; judging the expectation is not its job.
  EXPECT_THROW(find("catalogue_ab").test(), runner::TestAbort);

  runner::Bencher bencher(3);
  EXPECT_EQ(find("catalogue_bench").bench(bencher), std::nullopt);
  EXPECT_EQ(bencher.runs(), 3U);
}

TEST(Termination, NonZeroStatusIsAFailureText) {
  struct Row {
    std::int32_t status;
    std::optional<std::string> expected;
  };
  const std::string prefix = "the test returned a termination value with a non-zero status code (";
  const std::string suffix = ") which indicates a failure";
  // The two extremes matter because INT32_MIN has no positive counterpart in 32 bits, so text
  // built by negating the status would go wrong there.
  const Row rows[] = {
      {0, std::nullopt},
      {1, prefix + "1" + suffix},
      {-1, prefix + "-1" + suffix},
      {INT32_MAX, prefix + "2147483647" + suffix},
      {INT32_MIN, prefix + "-2147483648" + suffix},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    EXPECT_EQ(runner::termination_result(row.status), row.expected);
  }
}

TEST(TestRegistry, TwoEntriesOfOneNameStopTheRunner) {
  std::array<runner::TestEntry, 3> entries{};
  entries[0].descriptor.name = "a";
  entries[1].descriptor.name = "b";
  entries[2].descriptor.name = "c";
  EXPECT_EQ(runner::check_unique_names(entries), std::nullopt);
  // The names are now a, b, b, still sorted. The check compares only neighbours, so it relies on
  // that order to bring equal names together; a, b, a would go unnoticed.
  entries[2].descriptor.name = "b";
  EXPECT_EQ(runner::check_unique_names(entries), runner::RunnerAbort{"two tests are named b"});
}

}  // namespace
