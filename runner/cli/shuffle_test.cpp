#include "runner/cli/shuffle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/catalogue_fixture.hpp"

namespace runner {
namespace {

namespace fixture = test_support::fixture;

using Names = std::vector<std::string>;
using namespace std::chrono_literals;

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
    EXPECT_EQ(shuffled(row.seed), row.order);
  }
}

TEST(ShuffleSelection, MovesKeepTheirIds) {
  RunSelection run = select_for_run(fixture::intake_catalogue, {});
  shuffle_selection(42, run.tests);
  for (const SelectedTest& test : run.tests) {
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

TEST(ShuffleSeed, GivenSeedWinsThenClockThenNone) {
  const WallClock clock = [] { return std::chrono::system_clock::time_point(1234567890123ns); };
  using Seed = std::optional<std::uint64_t>;
  RunnerOptions options;
  EXPECT_EQ(std::get<Seed>(choose_shuffle_seed(options, clock)), std::nullopt);
  options.shuffle = true;
  EXPECT_EQ(std::get<Seed>(choose_shuffle_seed(options, clock)), Seed(1234567890123));
  options.shuffle = false;
  options.shuffle_seed = 5;
  EXPECT_EQ(std::get<Seed>(choose_shuffle_seed(options, clock)), Seed(5));
}

TEST(ShuffleSeed, ClockBefore1970Stops) {
  RunnerOptions options;
  options.shuffle = true;
  const auto outcome =
      choose_shuffle_seed(options, [] { return std::chrono::system_clock::time_point(-1s); });
  ASSERT_TRUE(std::holds_alternative<RunnerStop>(outcome));
  EXPECT_TRUE(std::get<RunnerStop>(outcome).message.starts_with("Failed to get system time"));
}

}  // namespace
}  // namespace runner
