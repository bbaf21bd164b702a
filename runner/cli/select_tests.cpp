#include "runner/cli/select_tests.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace runner {

namespace {

bool matches(std::string_view name, const std::string& pattern, bool exact) {
  return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return matches(name, pattern, exact); });
}

bool keep(const TestEntry& entry, const RunnerOptions& options) {
  const std::string_view name = entry.descriptor.name;
  if (!options.filters.empty() && !matches_any(name, options.filters, options.exact)) {
    return false;
  }
  if (matches_any(name, options.skip, options.exact)) {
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

std::vector<SelectedTest> select_tests(TestCatalogue catalogue, const RunnerOptions& options) {
  std::vector<SelectedTest> selection;
  for (const TestEntry& entry : catalogue) {
    if (!keep(entry, options)) {
      continue;
    }
    SelectedTest selected{selection.size(), entry.descriptor, body_of(entry), entry.is_benchmark()};
    if (options.ignored_mode != IgnoredMode::Normal) {
      selected.descriptor.ignore = false;
    }
    selection.push_back(std::move(selected));
  }
  return selection;
}

RunSelection select_for_run(TestCatalogue catalogue, const RunnerOptions& options,
                            const std::optional<Shard>& shard) {
  RunSelection run;
  run.total = catalogue.size();
  std::vector<SelectedTest> selection = select_tests(catalogue, options);
  if (shard) {
    std::vector<SelectedTest> share;
    for (std::size_t position = 0; position < selection.size(); ++position) {
      if (shard->keeps(position)) {
        share.push_back(std::move(selection[position]));
        share.back().id = share.size() - 1;
      }
    }
    selection = std::move(share);
  }
  for (SelectedTest& selected : selection) {
    if (selected.benchmark && options.run_benchmarks) {
      run.benchmarks.push_back(std::move(selected));
    } else {
      selected.benchmark = false;
      run.tests.push_back(std::move(selected));
    }
  }
  run.filtered_out = run.total - run.selected_count();
  return run;
}

std::optional<PlanError> empty_selection_error(TestCatalogue catalogue,
                                               const RunnerOptions& options, const RunPlan& plan) {
  if (!plan.fail_if_no_tests || !select_tests(catalogue, options).empty()) {
    return std::nullopt;
  }
  std::string message = "no test is selected";
  for (std::size_t i = 0; i < options.filters.size(); ++i) {
    message += std::string(i == 0 ? " by `" : ", `") + options.filters[i] + "`";
  }
  return PlanError{message + " and TEST_FAIL_IF_NO_TESTS is set"};
}

}  // namespace runner
