/*
 * Checks which catalogue entries a run gets and with which ids, flags and counts. Most tests are
 * tables of rows: each row fills a RunnerOptions, runs the selection over a small fixed catalogue
 * and compares names in order. The later tests pin the order of the steps (filters and skips,
 * tags, shards, benchmark split) with inputs traced by position. The last group builds a real plan
 * from an environment table and checks when an empty selection becomes an error.
 */
#include "runner/cli/select_tests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "testing/env_table.hpp"
#include "testing/runner/catalogue_fixture.hpp"

namespace runner {
namespace {

namespace fixture = test_support::fixture;

using Names = std::vector<std::string>;
using Kind = AbortExpectation::Kind;

// Keeps the selection's order, so comparing the result checks the order as well as the membership.
Names names_of(const std::vector<SelectedTest>& selection) {
  Names names;
  for (const SelectedTest& selected : selection) {
    names.emplace_back(selected.descriptor.name);
  }
  return names;
}

TEST(SelectTests, FiltersAndSkipsOnTheIntakeCatalogue) {
  struct Row {
    const char* name;
    Names filters;
    Names skip;
    bool exact;
    Names selected;
  };
  // All three names contain "body" and only two contain "accepted"; the rows below rely on both
  // facts.
  const Names all{"message_file_body_accepted", "positional_mangled_body_rejected",
                  "stdin_body_accepted"};
  const std::vector<Row> rows = {
      {"no filters", {}, {}, false, all},
      {"substring in all", {"body"}, {}, false, all},
      {"one", {"stdin"}, {}, false, {"stdin_body_accepted"}},
      {"any filter, catalogue order",
       {"stdin", "message"},
       {},
       false,
       {"message_file_body_accepted", "stdin_body_accepted"}},
      {"case-sensitive", {"STDIN"}, {}, false, {}},
      {"no wildcards", {"stdin*"}, {}, false, {}},
      {"empty filter matches all", {""}, {}, false, all},
      {"exact needs the whole name", {"stdin"}, {}, true, {}},
      {"exact whole name", {"stdin_body_accepted"}, {}, true, {"stdin_body_accepted"}},
      {"skip substring", {}, {"accepted"}, false, {"positional_mangled_body_rejected"}},
      {"exact skip drops nothing partial", {}, {"accepted"}, true, all},
      {"exact skip whole name",
       {},
       {"stdin_body_accepted"},
       true,
       {"message_file_body_accepted", "positional_mangled_body_rejected"}},
      {"skip beats filter", {"stdin"}, {"body"}, false, {}},
      {"skips add up", {}, {"stdin", "message"}, false, {"positional_mangled_body_rejected"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunnerOptions options;
    options.filters = row.filters;
    options.skip = row.skip;
    options.exact = row.exact;
    const RunSelection run = select_for_run(fixture::intake_catalogue, options);
    EXPECT_EQ(names_of(run.tests), row.selected);
    EXPECT_TRUE(run.benchmarks.empty());
    EXPECT_EQ(run.total, 3U);
    // Holds for each row because the total stays the catalogue's size: the filter "stdin" selects
    // one entry, so two count as filtered out.
    EXPECT_EQ(run.filtered_out, 3U - row.selected.size());
  }
}

// A catalogue with every kind of entry the selection looks at.
const std::array<TestEntry, 6> mixed_catalogue{
    fixture::test("a_plain"),
    fixture::bench("b_bench"),
    fixture::test("c_ignored", true),
    fixture::test("d_aborts", false, Kind::Expected),
    fixture::test("e_aborts_with_message", true, Kind::ExpectedWithMessage),
    fixture::bench("f_bench"),
};

TEST(SelectTests, AbortExclusionAndIgnoredModes) {
  struct Row {
    const char* name;
    IgnoredMode mode;
    bool exclude_aborts;
    Names selected;
    // Names whose `ignore` flag is still set after the selection, so the run would report them as
    // ignored instead of running them.
    Names still_ignored;
  };
  // c_ignored and e_aborts_with_message carry the ignore flag; d_aborts and e_aborts_with_message
  // expect an abort. The last row needs both rules at once: Only leaves c and e, and the exclusion
  // then takes e away.
  const std::vector<Row> rows = {
      {"normal keeps ignored entries",
       IgnoredMode::Normal,
       false,
       {"a_plain", "b_bench", "c_ignored", "d_aborts", "e_aborts_with_message", "f_bench"},
       {"c_ignored", "e_aborts_with_message"}},
      {"include clears the flag",
       IgnoredMode::Include,
       false,
       {"a_plain", "b_bench", "c_ignored", "d_aborts", "e_aborts_with_message", "f_bench"},
       {}},
      {"only keeps ignored ones and runs them",
       IgnoredMode::Only,
       false,
       {"c_ignored", "e_aborts_with_message"},
       {}},
      {"exclusion drops both abort kinds",
       IgnoredMode::Normal,
       true,
       {"a_plain", "b_bench", "c_ignored", "f_bench"},
       {"c_ignored"}},
      {"exclusion before only", IgnoredMode::Only, true, {"c_ignored"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunnerOptions options;
    options.ignored_mode = row.mode;
    options.exclude_expected_aborts = row.exclude_aborts;
    const std::vector<SelectedTest> selection = select_tests(mixed_catalogue, options);
    EXPECT_EQ(names_of(selection), row.selected);
    Names ignored;
    for (std::size_t i = 0; i < selection.size(); ++i) {
      // Ids count selected entries, not catalogue places: under Only, c_ignored is third in the
      // catalogue but gets id 0.
      EXPECT_EQ(selection[i].id, i);
      // The lookup by name works because the names in this catalogue are unique, and it can be
      // dereferenced at once because each selected entry came from there.
      const TestEntry& entry = *std::find_if(
          mixed_catalogue.begin(), mixed_catalogue.end(),
          [&](const TestEntry& e) { return e.descriptor.name == selection[i].descriptor.name; });
      // select_tests leaves the benchmark flag as the catalogue has it, although `run_benchmarks`
      // is not set here; only select_for_run adjusts it.
      EXPECT_EQ(selection[i].benchmark, entry.is_benchmark());
      if (selection[i].descriptor.ignore) {
        ignored.emplace_back(selection[i].descriptor.name);
      }
    }
    EXPECT_EQ(ignored, row.still_ignored);
  }
  // The catalogue itself is never changed.
  EXPECT_TRUE(mixed_catalogue[2].descriptor.ignore);
}

TEST(SelectTests, BenchmarkAdjustmentOfARun) {
  RunnerOptions options;
  // Drops d_aborts and e_aborts_with_message, which leaves four of the six entries for both halves
  // of this test.
  options.skip = {"aborts"};
  RunSelection run = select_for_run(mixed_catalogue, options);
  EXPECT_EQ(names_of(run.tests), (Names{"a_plain", "b_bench", "c_ignored", "f_bench"}));
  for (const SelectedTest& test : run.tests) {
    // Without `run_benchmarks`, b_bench and f_bench stay at their places among the tests and lose
    // the flag, so they are run like any other test.
    EXPECT_FALSE(test.benchmark);
  }
  EXPECT_TRUE(run.benchmarks.empty());
  EXPECT_EQ(run.selected_count(), 4U);
  EXPECT_EQ(run.filtered_out, 2U);

  options.run_benchmarks = true;
  // Has no effect on the selection: a_plain and c_ignored are still listed as tests below.
  options.tests_enabled = false;
  run = select_for_run(mixed_catalogue, options);
  EXPECT_EQ(names_of(run.tests), (Names{"a_plain", "c_ignored"}));
  EXPECT_EQ(names_of(run.benchmarks), (Names{"b_bench", "f_bench"}));
  // Ids number the whole selection in catalogue order, before benchmarks are set apart.
  EXPECT_EQ(run.tests[1].id, 2U);
  // The ids are a_plain 0, b_bench 1, c_ignored 2 and f_bench 3, so each of the two lists has gaps
  // in its ids.
  EXPECT_EQ(run.benchmarks[0].id, 1U);
  EXPECT_TRUE(run.benchmarks[0].benchmark);
  // The split moves entries between the lists but changes neither count: 4 selected and 2 filtered
  // out, as before.
  EXPECT_EQ(run.selected_count(), 4U);
  EXPECT_EQ(run.filtered_out, 2U);

  // Starts from fresh options, so the skip above no longer applies. The intake catalogue has no
  // benchmarks, so asking for them sets nothing apart.
  options = {};
  options.run_benchmarks = true;
  options.tests_enabled = false;
  run = select_for_run(fixture::intake_catalogue, options);
  EXPECT_EQ(run.tests.size(), 3U);
  EXPECT_EQ(run.filtered_out, 0U);
}

TEST(SelectTests, ShardsTakeTheSelectionRoundRobin) {
  RunnerOptions options;
  options.skip = {"aborts"};
  // The selection: a_plain, b_bench, c_ignored, f_bench; ignored entries and benchmarks are
  // shared out like the rest, so each runs (or is reported ignored) in exactly one shard.
  struct Row {
    Shard shard;
    Names names;
  };
  // Positions 0 to 3 are dealt out by remainder: with three shards, position 3 (f_bench) returns
  // to shard 0. Shard 5 of 6 would need a position 5, so it is empty, which is a valid result and
  // no error.
  const Row rows[] = {
      {{0, 3}, {"a_plain", "f_bench"}},
      {{1, 3}, {"b_bench"}},
      {{2, 3}, {"c_ignored"}},
      {{0, 1}, {"a_plain", "b_bench", "c_ignored", "f_bench"}},
      {{5, 6}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.shard.index) + " of " + std::to_string(row.shard.total));
    const RunSelection run = select_for_run(mixed_catalogue, options, row.shard);
    EXPECT_EQ(names_of(run.tests), row.names);
    // The other shards' tests count as filtered out, like the skipped ones.
    EXPECT_EQ(run.filtered_out, mixed_catalogue.size() - row.names.size());
    // Each shard numbers its own share from 0: f_bench has position 3 in the selection but id 1 in
    // shard 0 of 3.
    for (std::size_t i = 0; i < run.tests.size(); ++i) {
      EXPECT_EQ(run.tests[i].id, i);
    }
  }
}

// The input tells the possible orders apart. Sharding the whole catalogue first would keep
// positions 1, 3 and 5, and so f_bench too; setting benchmarks apart first would make f_bench
// position 1 of its list and keep it instead of b_bench.
TEST(SelectTests, ShardsComeAfterFiltersAndBeforeTheBenchmarkSplit) {
  RunnerOptions options;
  options.filters = {"bench", "plain"};
  options.run_benchmarks = true;
  // Filtered: a_plain, b_bench, f_bench; shard 1 of 2 keeps b_bench alone.
  const RunSelection run = select_for_run(mixed_catalogue, options, Shard{1, 2});
  EXPECT_TRUE(run.tests.empty());
  EXPECT_EQ(names_of(run.benchmarks), (Names{"b_bench"}));
  // b_bench was at position 1 before the split and is renumbered within the shard.
  EXPECT_EQ(run.benchmarks[0].id, 0U);
}

// TEST_TAGS selects among what the filters kept, and the shards split what it selected.
TEST(SelectTests, TagsSelectAfterTheFiltersAndBeforeTheShards) {
  constexpr std::array<std::string_view, 2> slow_network{"slow", "network"};
  constexpr std::array<std::string_view, 1> slow{"slow"};
  std::array<TestEntry, 5> catalogue{fixture::test("a_slow"), fixture::test("b_both"),
                                     fixture::test("c_none"), fixture::test("d_slow"),
                                     fixture::test("e_slow")};
  // c_none at index 2 is left out on purpose and keeps no tags.
  catalogue[0].descriptor.tags.items = slow;
  catalogue[1].descriptor.tags.items = slow_network;
  catalogue[3].descriptor.tags.items = slow;
  catalogue[4].descriptor.tags.items = slow;
  RunnerOptions options;
  // e_slow has the wanted tag but is skipped by name, so a matching tag cannot bring back what a
  // skip removed.
  options.skip = {"e_"};
  const auto tagged =
      with_tag_selection(options, test_support::env_table({{"TEST_TAGS", "slow and not network"}}));
  // Must stop the test on failure, since std::get on the next line throws when the variant holds
  // the error.
  ASSERT_TRUE(std::holds_alternative<RunnerOptions>(tagged));
  options = std::get<RunnerOptions>(tagged);
  // b_both is slow but also has the network tag, so the expression refuses it; c_none lacks slow.
  EXPECT_EQ(names_of(select_tests(catalogue, options)), (Names{"a_slow", "d_slow"}));
  // The tags leave a_slow at position 0 and d_slow at position 1; shard 1 of 2 takes position 1.
  EXPECT_EQ(names_of(select_for_run(catalogue, options, Shard{1, 2}).tests), (Names{"d_slow"}));

  // Unset or empty selects by no tag; an expression that does not read is the run's error.
  for (const char* value : std::array<const char*, 2>{"", nullptr}) {
    test_support::EnvTable env;
    // A null value leaves the variable out of the table, which is a different case from setting it
    // to the empty string.
    if (value != nullptr) {
      env.emplace("TEST_TAGS", value);
    }
    const auto untagged = with_tag_selection(RunnerOptions{}, test_support::env_table(env));
    ASSERT_TRUE(std::holds_alternative<RunnerOptions>(untagged));
    // Compares the options whole, not just the tags, with ones that never went through
    // with_tag_selection.
    EXPECT_EQ(std::get<RunnerOptions>(untagged), RunnerOptions{});
  }
  EXPECT_EQ(std::get<PlanError>(with_tag_selection(
                RunnerOptions{}, test_support::env_table({{"TEST_TAGS", "slow and"}}))),
            PlanError{"TEST_TAGS `slow and` ends where a tag belongs"});
}

// Plan inputs that take their variables from `env` alone. The clock is fixed at the epoch and the
// processor count at two, so neither varies between machines.
PlanInputs inputs_over(const test_support::EnvTable& env) {
  PlanInputs inputs;
  inputs.env = test_support::env_table(env);
  inputs.clock = [] { return std::chrono::system_clock::time_point(); };
  inputs.processors = 2;
  return inputs;
}

TEST(EmptySelectionError, FailsAnEmptySelectionOnlyWhenAsked) {
  struct Row {
    const char* name;
    test_support::EnvTable env;
    std::vector<std::string> filters;
    bool exact;
    std::vector<std::string> skip;
    const char* message;  // nullptr: the run goes on
  };
  // "1" and "yes" ask for the error; "0", an empty value and an unset variable do not. In the
  // first row `stdin_body` would match as a substring, but `exact` needs the whole name. In the
  // sharding row the one selected test goes to shard 0, so shard 2 of 3 gets nothing and still
  // passes.
  const std::vector<Row> rows = {
      {"a renamed test",
       {{"TEST_FAIL_IF_NO_TESTS", "1"}},
       {"stdin_body"},
       true,
       {},
       "no test is selected by `stdin_body` and TEST_FAIL_IF_NO_TESTS is set"},
      {"every filter named",
       {{"TEST_FAIL_IF_NO_TESTS", "yes"}},
       {"xq", "zq"},
       false,
       {},
       "no test is selected by `xq`, `zq` and TEST_FAIL_IF_NO_TESTS is set"},
      {"skipped away",
       {{"TEST_FAIL_IF_NO_TESTS", "1"}},
       {},
       false,
       {"body"},
       "no test is selected and TEST_FAIL_IF_NO_TESTS is set"},
      {"one test selected",
       {{"TEST_FAIL_IF_NO_TESTS", "1"}},
       {"stdin_body_accepted"},
       true,
       {},
       nullptr},
      {"not asked", {}, {"stdin_body"}, true, {}, nullptr},
      {"asked with 0", {{"TEST_FAIL_IF_NO_TESTS", "0"}}, {"stdin_body"}, true, {}, nullptr},
      {"asked with nothing", {{"TEST_FAIL_IF_NO_TESTS", ""}}, {"stdin_body"}, true, {}, nullptr},
      // The other shards run the selection: this one passes empty.
      {"empty by sharding alone",
       {{"TEST_FAIL_IF_NO_TESTS", "1"}, {"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}},
       {"stdin_body_accepted"},
       true,
       {},
       nullptr},
      {"empty before sharding",
       {{"TEST_FAIL_IF_NO_TESTS", "1"}, {"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "0"}},
       {"gone"},
       false,
       {},
       "no test is selected by `gone` and TEST_FAIL_IF_NO_TESTS is set"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunnerOptions options;
    options.filters = row.filters;
    options.exact = row.exact;
    options.skip = row.skip;
    // The plan comes from plan_run, so the rows also cover how the variable's text is read.
    const auto planned = plan_run(options, inputs_over(row.env));
    ASSERT_TRUE(std::holds_alternative<RunPlan>(planned));
    const std::optional<PlanError> error = empty_selection_error(
        test_support::fixture::intake_catalogue, options, std::get<RunPlan>(planned));
    if (row.message == nullptr) {
      EXPECT_EQ(error, std::nullopt);
    } else {
      EXPECT_EQ(error, PlanError{row.message});
    }
  }
}

}  // namespace
}  // namespace runner
