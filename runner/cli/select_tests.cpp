/*
 * Turns the catalogue into the list that a run or a listing works on. select_tests copies out the
 * entries that pass keep, in catalogue order. select_for_run cuts that list to one shard and only
 * then parts benchmarks from tests, so a shard's share does not depend on `run_benchmarks`.
 * empty_selection_error repeats the selection without the shard step, which tells a selection that
 * matches nothing from a share that is merely empty.
 */
#include "runner/cli/select_tests.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runner/cli/name_patterns.hpp"

namespace runner {

namespace {

// The filters and skips of one selection, each matched in one pass over a name.
struct NameSelection {
  NamePatterns filters;
  NamePatterns skip;

  // One `exact` flag governs both lists.
  explicit NameSelection(const TestSelection& options)
      : filters(options.filters, options.exact), skip(options.skip, options.exact) {}
};

bool keep(const TestEntry& entry, const TestSelection& options, const NameSelection& names) {
  const std::string_view name = entry.descriptor.name;
  // Without filters every name passes this step; with filters, one match is enough.
  if (!names.filters.empty() && !names.filters.matches_any(name)) {
    return false;
  }
  if (names.skip.matches_any(name)) {
    return false;
  }
  if (options.tags && !options.tags->matches(entry.descriptor.tags)) {
    return false;
  }
  if (options.exclude_expected_aborts &&
      entry.descriptor.expectation.kind != AbortExpectation::Kind::NotExpected) {
    return false;
  }
  return options.ignored_mode != IgnoredMode::Only || entry.descriptor.ignore;
}

}  // namespace

std::vector<SelectedTest> select_tests(TestCatalogue catalogue, const TestSelection& options) {
  // Reserved whole, so that growing never holds a large selection twice; a small share of a
  // large catalogue gives the rest back.
  std::vector<SelectedTest> selection;
  selection.reserve(catalogue.size());
  const NameSelection names(options);
  for (const TestEntry& entry : catalogue) {
    if (!keep(entry, options, names)) {
      continue;
    }
    // The size before the push is the entry's position, so ids run from 0 without gaps.
    SelectedTest selected{selection.size(), entry.descriptor, body_of(entry), entry.is_benchmark()};
    if (options.ignored_mode != IgnoredMode::Normal) {
      selected.descriptor.ignore = false;
    }
    selection.push_back(std::move(selected));
  }
  // With room for 100, 49 kept entries give the rest back and 50 do not.
  if (selection.size() < selection.capacity() / 2) {
    selection.shrink_to_fit();
  }
  return selection;
}

RunSelection select_for_run(TestCatalogue catalogue, const TestSelection& options,
                            const std::optional<Shard>& shard) {
  RunSelection run;
  run.total = catalogue.size();
  std::vector<SelectedTest> selection = select_tests(catalogue, options);
  // In place, so that a large selection is never held twice.
  if (shard) {
    std::size_t kept = 0;
    for (std::size_t position = 0; position < selection.size(); ++position) {
      if (shard->keeps(position)) {
        if (kept != position) {
          selection[kept] = std::move(selection[position]);
        }
        // Shard 1 of 3 keeps position 1 of four entries, which moves to slot 0 and gets id 0.
        selection[kept].id = kept;
        ++kept;
      }
    }
    selection.resize(kept);
  }
  const auto set_apart = [&options](const SelectedTest& selected) {
    return selected.benchmark && options.run_benchmarks;
  };
  for (SelectedTest& selected : selection) {
    if (set_apart(selected)) {
      run.benchmarks.push_back(selected);
    } else {
      selected.benchmark = false;
    }
  }
  // Tests `benchmark` again: the loop cleared it on the entries that stay, so only those already
  // copied to run.benchmarks go.
  std::erase_if(selection, set_apart);
  run.tests = std::move(selection);
  run.filtered_out = run.total - run.selected_count();
  return run;
}

std::optional<PlanError> empty_selection_error(TestCatalogue catalogue,
                                               const TestSelection& options, const RunPlan& plan) {
  if (!plan.fail_if_no_tests || !select_tests(catalogue, options).empty()) {
    return std::nullopt;
  }
  std::string message = "no test is selected";
  // Filters `a` and `b` read "by `a`, `b`"; skips are not named.
  for (std::size_t i = 0; i < options.filters.size(); ++i) {
    message += std::string(i == 0 ? " by `" : ", `") + options.filters[i] + "`";
  }
  return PlanError{message + " and TEST_FAIL_IF_NO_TESTS is set"};
}

}  // namespace runner
