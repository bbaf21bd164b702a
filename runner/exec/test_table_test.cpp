/*
 * Registers a small table of tests through RUNNER_TABLE and checks the entries that the registry
 * then holds for it. The shared table body records its sum in `summed` and aborts when the row's
 * total does not match. The test collects the table's entries, compares each descriptor with an
 * expected row, then clears `summed`, calls the entry and looks at both the result and the record.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "runner/exec/test_registry.hpp"

namespace {

struct Sum {
  int a;
  int b;
  int total;
};

std::vector<std::string> summed;

// clang-format off
const runner::Row<Sum> sums[] = {
    runner::row("small", Sum{1, 2, 3}),
    runner::row("wrong", Sum{2, 2, 5}),
    runner::row("with space and ;", Sum{0, 0, 0}),
};
// Counted back from this very line to the "small" row. The rows must stay one per line directly
// above, which is why formatting is switched off here.
constexpr std::uint_least32_t first_row_line = __LINE__ - 4;
// clang-format on

}  // namespace

RUNNER_TABLE(sums_up, sums, runner::unit_test, runner::serial, runner::tags("maths", "slow")) {
  summed.push_back(std::to_string(row.a) + "+" + std::to_string(row.b));
  if (row.a + row.b != row.total) {
    // Only "wrong" gets here: 2 + 2 is 4, not 5, so it aborts with "not 5".
    runner::abort_test("not " + std::to_string(row.total));
  }
}

namespace {

std::vector<runner::TestEntry> table_entries() {
  std::vector<runner::TestEntry> entries;
  for (const runner::TestEntry& entry : runner::registered_catalogue()) {
    // The slash keeps out a test whose name merely begins with the table's name.
    if (entry.descriptor.name.starts_with("sums_up/")) {
      entries.push_back(entry);
    }
  }
  return entries;
}

// Each row is a test of its own: "<table>/<row>", in name order among the others, at its row's
// line, with the table's attributes, running the body on its own values.
TEST(TestTable, EachRowIsATestAtItsOwnLine) {
  const std::vector<runner::TestEntry> entries = table_entries();
  ASSERT_EQ(entries.size(), 3u);
  struct Expected {
    const char* name;
    std::uint_least32_t line;
    std::optional<std::string> result;
    const char* ran;
  };
  // Name order, not table order: "with" sorts before "wrong", so the third row's line comes
  // second.
  const Expected expected[] = {
      {"sums_up/small", first_row_line, std::nullopt, "1+2"},
      {"sums_up/with space and ;", first_row_line + 2, std::nullopt, "0+0"},
      {"sums_up/wrong", first_row_line + 1, "not 5", "2+2"},
  };
  const std::string path =
      std::filesystem::path("runner/exec/test_table_test.cpp").make_preferred().string();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const runner::TestDescriptor& test = entries[i].descriptor;
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(test.name, expected[i].name);
    EXPECT_EQ(test.source_path, path);
    EXPECT_EQ(test.start_line, expected[i].line);
    EXPECT_EQ(test.end_line, expected[i].line);
    EXPECT_GT(test.start_col, 0u);
    EXPECT_EQ(test.kind, runner::TestKind::Unit);
    EXPECT_TRUE(test.serial);
    // The tags outlive static initialisation: each row's view points into the marker's own
    // constant, not a temporary.
    ASSERT_EQ(test.tags.items.size(), 2u);
    EXPECT_EQ(test.tags.items[0], "maths");
    EXPECT_EQ(test.tags.items[1], "slow");
    ASSERT_NE(entries[i].test, nullptr);
    // Emptied before the call, so that `summed` can hold only this row's sum afterwards.
    summed.clear();
    std::optional<std::string> result;
    try {
      result = entries[i].test();
    } catch (const runner::TestAbort& abort) {
      result = abort.message();
    }
    EXPECT_EQ(result, expected[i].result);
    EXPECT_EQ(summed, std::vector<std::string>{expected[i].ran});
  }
}

}  // namespace
