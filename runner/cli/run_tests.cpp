#include "runner/cli/run_tests.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/std_streams.hpp"
#include "runner/cli/select_tests.hpp"
#include "runner/cli/shuffle.hpp"
#include "runner/exec/driver_files.hpp"
#include "runner/exec/fatal_abort.hpp"
#include "runner/exec/result_log.hpp"
#include "runner/exec/scheduler.hpp"

namespace runner {

std::variant<RunEnd, std::error_code, RunnerAbort> run_tests(
    TestCatalogue catalogue, const RunPlan& plan, Reporter& reporter,
    std::chrono::nanoseconds long_running_after, StopLatch* stop_latch, const TestHistory* history,
    const std::function<void(std::string_view)>& note) {
  std::optional<ResultLog> log;
  if (plan.logfile) {
    auto created = ResultLog::create(*plan.logfile);
    if (auto* error = std::get_if<std::error_code>(&created)) {
      return *error;
    }
    log.emplace(std::move(std::get<ResultLog>(created)));
  }
  const auto run_clock = std::chrono::steady_clock::now();

  SchedulerSettings settings;
  settings.run = plan.run;
  settings.long_running_after = long_running_after;
  settings.stop_latch = stop_latch;
  if (plan.run_timeout_seconds) {
    settings.hang_notice = HangNotice{run_clock + hang_notice_delay(*plan.run_timeout_seconds),
                                      *plan.run_timeout_seconds, [](std::string_view line) {
                                        // The file first: a driver that kills the run on seeing the
                                        // line finds it there too.
                                        append_warning(line);
                                        static_cast<void>(platform::write_stderr(line));
                                      }};
  }
  std::optional<FatalAbortHandler> fatal_abort_handler;
  if (plan.run.capture) {
    fatal_abort_handler.emplace();
  }

  // A repeated run is a run per round, each selected, shuffled and reported whole; the first
  // failing round ends it with until-fail, as fail fast, an error or a stop request end it
  // with any repeat.
  const std::size_t rounds = plan.repeat.rounds;
  bool every_round_succeeded = true;
  for (std::size_t number = 1;; ++number) {
    const auto round_clock = number == 1 ? run_clock : std::chrono::steady_clock::now();
    RunSelection selection = select_for_run(catalogue, plan.selection, plan.shard);
    if (plan.rerun_failed) {
      const std::size_t before = selection.tests.size();
      if (history != nullptr && keep_failed(selection.tests, *history)) {
        selection.filtered_out += before - selection.tests.size();
        for (std::size_t id = 0; id < selection.tests.size(); ++id) {
          selection.tests[id].id = id;
        }
      } else if (number == 1 && note) {
        note("note: TEST_RERUN_FAILED: the last run had no failures here; running every test\n");
      }
    }
    if (history != nullptr && !plan.shuffle_seed) {
      order_by_history(selection.tests, *history);
    }
    RunSummary summary;
    summary.total = selection.selected_count();
    summary.filtered_out = selection.filtered_out;
    if (rounds > 1) {
      summary.round = RunRound{number, rounds, number == rounds};
      if (std::error_code error = reporter.round_started(number, rounds)) {
        return error;
      }
    }
    // Each round shuffles by a seed of its own, the one its header shows, so that
    // --shuffle-seed replays that round alone.
    std::optional<std::uint64_t> seed = plan.shuffle_seed;
    if (seed) {
      *seed += number - 1;
    }
    if (std::error_code error = reporter.run_started(summary.total, seed)) {
      return error;
    }
    if (seed) {
      shuffle_selection(*seed, selection.tests);
    }

    // Benchmarks set apart by --bench run after all tests, once each: nothing here measures
    // them, so they are counted as tests.
    std::vector<SelectedTest> tests = std::move(selection.tests);
    for (SelectedTest& bench : selection.benchmarks) {
      tests.push_back(std::move(bench));
    }

    ScheduleResult scheduled_run =
        run_scheduled(tests, settings, reporter, summary, log ? &*log : nullptr);
    if (scheduled_run.error) {
      return scheduled_run.error;
    }
    if (scheduled_run.abort) {
      return std::move(*scheduled_run.abort);
    }
    const bool last = number == rounds || scheduled_run.stopped_by_fail_fast ||
                      (plan.repeat.until_fail && !run_succeeded(summary));
    // The results are final after the last one: a request that came before still ends the run
    // as a stopped run, one that comes during the final report no longer does.
    if (!scheduled_run.stopped && stop_latch != nullptr) {
      if (std::optional<platform::StopRequest> late =
              last ? stop_latch->seal() : stop_latch->requested()) {
        scheduled_run.stopped = stopped_run(*late);
      }
    }
    summary.elapsed = std::chrono::steady_clock::now() - round_clock;
    if (scheduled_run.stopped) {
      // The round a stop ends is the last one.
      if (summary.round) {
        summary.round->last = true;
      }
      // Ignored: the process ends by the signal either way, and the line goes to standard
      // error; a report file that fails keeps its error, as at the end of a run.
      static_cast<void>(reporter.run_stopped(summary, *scheduled_run.stopped));
      return RunEnd{false, false, std::move(scheduled_run.stopped)};
    }

    if (summary.round) {
      summary.round->last = last;
    }
    if (std::error_code error = reporter.run_finished(summary)) {
      return error;
    }
    every_round_succeeded = every_round_succeeded && run_succeeded(summary);
    if (last) {
      return RunEnd{every_round_succeeded, scheduled_run.stopped_by_fail_fast, std::nullopt};
    }
    // The notice is given once for the whole run: a round that reached its time gave it.
    if (settings.hang_notice && std::chrono::steady_clock::now() >= settings.hang_notice->at) {
      settings.hang_notice.reset();
    }
  }
}

}  // namespace runner
