#include "runner/cli/run_tests.hpp"

#include <optional>
#include <vector>

#include "runner/cli/select_tests.hpp"
#include "runner/cli/shuffle.hpp"
#include "runner/exec/abort_report.hpp"
#include "runner/exec/bencher.hpp"
#include "runner/exec/fatal_abort.hpp"
#include "runner/exec/result_log.hpp"
#include "runner/exec/scheduler.hpp"
#include "runner/exec/worker_limit.hpp"

namespace runner {
namespace {

std::function<TestResult()> body_of(const TestEntry& entry) {
  if (entry.test != nullptr) {
    return entry.test;
  }
  // A benchmark that runs as a test runs its body once.
  return [bench = entry.bench] {
    Bencher bencher;
    return bench(bencher);
  };
}

std::vector<ScheduledTest> scheduled(const std::vector<SelectedTest>& selected) {
  std::vector<ScheduledTest> tests;
  tests.reserve(selected.size());
  for (const SelectedTest& test : selected) {
    tests.push_back(ScheduledTest{test.id, test.desc, body_of(*test.entry)});
  }
  return tests;
}

}  // namespace

std::variant<RunEnd, std::error_code> run_tests(TestCatalogue catalogue,
                                                const RunnerOptions& options, Reporter& reporter,
                                                std::size_t worker_limit,
                                                std::chrono::nanoseconds long_running_after) {
  std::optional<ResultLog> log;
  if (options.logfile) {
    auto created = ResultLog::create(*options.logfile);
    if (auto* error = std::get_if<std::error_code>(&created)) {
      return *error;
    }
    log.emplace(std::move(std::get<ResultLog>(created)));
  }
  const auto run_clock = std::chrono::steady_clock::now();

  RunSelection selection = select_for_run(catalogue, options);
  RunSummary summary;
  summary.total = selection.selected_count();
  summary.filtered_out = selection.filtered_out;

  auto seed = choose_shuffle_seed(options);
  if (auto* stop = std::get_if<RunnerStop>(&seed)) {
    stop_runner(stop->message);
  }
  const std::optional<std::uint64_t> shuffle_seed = std::get<std::optional<std::uint64_t>>(seed);
  if (std::error_code error = reporter.run_started(summary.total, shuffle_seed)) {
    return error;
  }
  if (shuffle_seed) {
    shuffle_selection(*shuffle_seed, selection.tests);
  }

  // Benchmarks set apart by --bench run after all tests, once each: nothing here measures
  // them, so they are counted as tests.
  std::vector<ScheduledTest> tests = scheduled(selection.tests);
  for (ScheduledTest& bench : scheduled(selection.benchmarks)) {
    tests.push_back(std::move(bench));
  }

  SchedulerSettings settings;
  settings.worker_limit = worker_limit;
  settings.fail_fast = options.fail_fast;
  settings.long_running_after = long_running_after;
  settings.stack_size = worker_stack_size();
  settings.exec.capture = !options.no_capture;
  settings.exec.tests_enabled = options.tests_enabled;
  settings.exec.timing = options.timing;
  std::optional<FatalAbortHandler> fatal_abort_handler;
  if (settings.exec.capture) {
    fatal_abort_handler.emplace();
  }
  const ScheduleResult scheduled_run =
      run_scheduled(tests, settings, reporter, summary, log ? &*log : nullptr);
  if (scheduled_run.error) {
    return scheduled_run.error;
  }

  summary.elapsed = std::chrono::steady_clock::now() - run_clock;
  if (std::error_code error = reporter.run_finished(summary)) {
    return error;
  }
  return RunEnd{run_succeeded(summary), scheduled_run.stopped_by_fail_fast};
}

}  // namespace runner
