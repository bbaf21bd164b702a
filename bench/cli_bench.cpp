// Measures the front end on large fixture catalogues: parsing a command line with 10 filters and
// 10 skips plus the selection it asks for, and the shuffle, each at several sizes so that the
// growth can be read off the figures; and the selection of 100,000 tests by 10 to 1,000 skips
// and by as many exact names (what a build system or an IDE sends), whose cost should not grow
// with the number of patterns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/cli/select_tests.hpp"
#include "runner/cli/shuffle.hpp"
#include "runner/plan/parse_command_line.hpp"

namespace {

runner::TestResult passes() { return std::nullopt; }

// Names like "module_17::case_004242", sorted as a catalogue is; the entries view `names`.
struct FixtureCatalogue {
  std::vector<std::string> names;
  std::vector<runner::TestEntry> entries;

  explicit FixtureCatalogue(std::size_t size) {
    names.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "module_%02zu::case_%06zu", i % 97, i);
      names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    entries.reserve(size);
    for (const std::string& name : names) {
      runner::TestEntry entry;
      entry.descriptor.name = name;
      entry.test = passes;
      entries.push_back(entry);
    }
  }
};

std::vector<std::string> command_line() {
  std::vector<std::string> args{"bench"};
  for (int i = 0; i < 10; ++i) {
    args.push_back("module_" + std::to_string(10 + i));
    args.emplace_back("--skip");
    args.push_back("case_00" + std::to_string(i) + "7");
  }
  return args;
}

void parse_and_select(benchmark::State& state) {
  const FixtureCatalogue catalogue(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::string> args = command_line();
  const platform::EnvReader no_env = [](std::string_view) { return std::optional<std::string>(); };
  const runner::TextWriter discard = [](std::string_view) {};
  for (auto _ : state) {
    const runner::ParseOutcome outcome = runner::parse_command_line(args, no_env, discard, discard);
    const runner::RunSelection run =
        runner::select_for_run(catalogue.entries, std::get<runner::RunnerOptions>(outcome));
    benchmark::DoNotOptimize(run.tests.data());
  }
  state.SetComplexityN(state.range(0));
}

void shuffle(benchmark::State& state) {
  const FixtureCatalogue catalogue(static_cast<std::size_t>(state.range(0)));
  const runner::RunSelection run = runner::select_for_run(catalogue.entries, {});
  std::vector<runner::SelectedTest> tests = run.tests;
  std::uint64_t seed = 0;
  for (auto _ : state) {
    runner::shuffle_selection(seed++, tests);
    benchmark::DoNotOptimize(tests.data());
  }
  state.SetComplexityN(state.range(0));
}

// Every seventh name as a pattern: exact names select them, substrings skip them.
void select_by_patterns(benchmark::State& state, bool exact) {
  const FixtureCatalogue catalogue(100000);
  runner::RunnerOptions options;
  options.exact = exact;
  std::vector<std::string>& patterns = exact ? options.filters : options.skip;
  for (std::size_t i = 0; i < static_cast<std::size_t>(state.range(0)); ++i) {
    const std::string& name = catalogue.names[(i * 7) % catalogue.names.size()];
    patterns.push_back(exact ? name : name.substr(name.find("case_")));
  }
  for (auto _ : state) {
    const runner::RunSelection run = runner::select_for_run(catalogue.entries, options);
    benchmark::DoNotOptimize(run.tests.data());
  }
}

void skip_substrings(benchmark::State& state) { select_by_patterns(state, false); }
void exact_names(benchmark::State& state) { select_by_patterns(state, true); }

}  // namespace

BENCHMARK(skip_substrings)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(exact_names)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_and_select)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();
BENCHMARK(shuffle)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

BENCHMARK_MAIN();
