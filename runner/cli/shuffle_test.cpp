/*
 * Pins the exact orders that given seeds produce for the three intake tests, and checks that
 * entries move whole and that selections of fewer than two entries stay put.
 */
#include "runner/cli/shuffle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/runner/catalogue_fixture.hpp"

namespace runner {
namespace {

namespace fixture = test_support::fixture;

using Names = std::vector<std::string>;

// Selects afresh on each call, so a shuffle always starts from catalogue order and never from an
// earlier result.
Names shuffled(std::uint64_t seed, const RunnerOptions& options = {}) {
  RunSelection run = select_for_run(fixture::intake_catalogue, options);
  shuffle_selection(seed, run.tests);
  Names names;
  for (const SelectedTest& test : run.tests) {
    names.emplace_back(test.descriptor.name);
  }
  return names;
}

TEST(ShuffleSelection, OrdersOfTheIntakeCatalogue) {
  struct Row {
    std::uint64_t seed;
    Names order;
  };
  // The names and their starting order feed the shuffle too, so renaming, adding or moving an
  // intake test changes these rows even with the same seeds.
  const std::vector<Row> rows = {
      {0,
       {"message_file_body_accepted", "stdin_body_accepted", "positional_mangled_body_rejected"}},
      {1,
       {"stdin_body_accepted", "message_file_body_accepted", "positional_mangled_body_rejected"}},
      {2,
       {"positional_mangled_body_rejected", "message_file_body_accepted", "stdin_body_accepted"}},
      {42,
       {"stdin_body_accepted", "positional_mangled_body_rejected", "message_file_body_accepted"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seed);
    EXPECT_EQ(shuffled(row.seed), row.order);
    // The second call shows that no state is carried over between shuffles.
    EXPECT_EQ(shuffled(row.seed), row.order);
  }
}

TEST(ShuffleSelection, MovesKeepTheirIds) {
  RunSelection run = select_for_run(fixture::intake_catalogue, {});
  shuffle_selection(42, run.tests);
  for (const SelectedTest& test : run.tests) {
    // With no filters, an id equals the catalogue position, so it can index the catalogue here.
    EXPECT_EQ(fixture::intake_catalogue[test.id].descriptor.name, test.descriptor.name);
  }
}

TEST(ShuffleSelection, SmallSelectionsStayAsTheyAre) {
  RunnerOptions options;
  options.filters = {"stdin"};
  for (const std::uint64_t seed : {0ULL, 1ULL, 42ULL, ~0ULL}) {
    EXPECT_EQ(shuffled(seed, options), Names{"stdin_body_accepted"});
  }
  std::vector<SelectedTest> none;
  shuffle_selection(7, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace runner
