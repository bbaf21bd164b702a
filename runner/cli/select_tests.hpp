#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "runner/exec/selected_tests.hpp"
#include "runner/exec/test_catalogue.hpp"
#include "runner/plan/run_plan.hpp"
#include "runner/plan/runner_options.hpp"
#include "runner/plan/shard.hpp"

namespace runner {

// Filters, skips, the tag selection, the should-panic exclusion and the ignored mode, in
// catalogue order. Every
// benchmark entry has `benchmark` set. Used as it is by the listing.
std::vector<SelectedTest> select_tests(TestCatalogue catalogue, const TestSelection& options);

// The selection of a run, after the benchmark adjustment.
struct RunSelection {
  // Run first, in start order (shuffle_selection reorders them).
  std::vector<SelectedTest> tests;
  // Measured one at a time after all tests; only with --bench, never shuffled.
  std::vector<SelectedTest> benchmarks;
  // The catalogue size.
  std::size_t total = 0;
  // `total` minus the selected count; entries reported as ignored count as selected.
  std::size_t filtered_out = 0;

  // What run_started announces: tests and benchmarks together.
  std::size_t selected_count() const { return tests.size() + benchmarks.size(); }
};

// select_tests, then the shard's share of it (the other shards' entries count as filtered out),
// then: without `run_benchmarks` benchmarks become tests in place; with it they are set apart.
// Ids number the shard's selection in catalogue order. Whether tests run at all
// (`tests_enabled`) is left to the run.
RunSelection select_for_run(TestCatalogue catalogue, const TestSelection& options,
                            const std::optional<Shard>& shard = std::nullopt);

// With `plan.fail_if_no_tests`, the error of a run whose filters, skips and ignored mode select
// no entry of `catalogue`. Sharding is not counted: a shard left empty by the split alone
// passes, since the other shards run the selection.
std::optional<PlanError> empty_selection_error(TestCatalogue catalogue,
                                               const TestSelection& options, const RunPlan& plan);

}  // namespace runner
