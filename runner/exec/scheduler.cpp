#include "runner/exec/scheduler.hpp"

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/crash_watch.hpp"
#include "platform/stop_request_watch.hpp"
#include "platform/thread.hpp"
#include "platform/tool_group.hpp"
#include "runner/exec/abort_report.hpp"
#include "runner/exec/capture.hpp"
#include "runner/exec/classify.hpp"
#include "runner/exec/driver_files.hpp"
#include "runner/exec/finished_queue.hpp"
#include "runner/exec/result_log.hpp"
#include "runner/exec/stop_latch.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_skip.hpp"
#include "runner/exec/thread_name.hpp"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the test's output: the report has had its copy. A passed test's output is kept only
// when the report will show it (`keep_passed_output`): a long run of tests that print holds
// nothing for those that pass.
void record_result(RunSummary& summary, FinishedTest& test, bool keep_passed_output) {
  switch (test.outcome.kind) {
    case OutcomeKind::Passed:
      ++summary.passed;
      if (test.outcome.is_flaky()) {
        ++summary.flaky;
      }
      if (keep_passed_output) {
        summary.successes.emplace_back(test.descriptor, std::move(test.output));
      }
      break;
    case OutcomeKind::Failed:
      ++summary.failed;
      summary.failures.emplace_back(test.descriptor, std::move(test.output));
      break;
    case OutcomeKind::FailedWithMessage:
      ++summary.failed;
      summary.failures.emplace_back(test.descriptor, test.output + "note: " + test.outcome.message);
      break;
    case OutcomeKind::TimeLimitExceeded:
      ++summary.failed;
      summary.time_limit_failures.emplace_back(test.descriptor, std::move(test.output));
      break;
    case OutcomeKind::Ignored:
      ++summary.ignored;
      summary.ignored_tests.emplace_back(test.descriptor, std::move(test.output));
      break;
  }
}

// Queues the result of `run`. When something escapes it outside the test (memory ran out while
// copying the output), a stand-in passing result is queued all the same, so the coordinator
// never waits for a result that cannot come, and the exception goes on: the caller ends by it,
// and the late-abort rule turns the stand-in into a failure (the stand-in says so itself, so the
// coordinator need not wait for the thread's end to learn it).
template <typename Run>
void hand_in(FinishedQueue& queue, const SelectedTest& test, const Run& run) {
  std::optional<FinishedTest> finished;
  try {
    finished.emplace(run());
  } catch (...) {
    queue.push(FinishedTest{test.id, test.descriptor, TestOutcome::passed(), std::nullopt, {}},
               true);
    throw;
  }
  queue.push(std::move(*finished));
}

// The coordinating side of a run. Only the calling thread touches the report, the log and the
// summary, so none of them is locked; workers reach the coordinator only through the queue, and
// a stop request only by waking it there.
class Coordinator {
 public:
  Coordinator(const SchedulerSettings& settings, Reporter& reporter, RunSummary& summary,
              ResultLog* log)
      : m_settings(settings), m_reporter(reporter), m_summary(summary), m_log(log) {
    if (m_settings.stop_latch != nullptr) {
      m_settings.stop_latch->listen([queue = m_queue] { queue->wake(); });
    }
    if (m_settings.hang_notice) {
      m_hang_notice_due = m_settings.hang_notice->at;
    }
  }

  // Whatever still runs when the coordinator goes is abandoned, not waited for: the run stopped
  // early (fail fast, a stop request or an I/O error) and the process is about to end.
  ~Coordinator() {
    if (m_settings.stop_latch != nullptr) {
      m_settings.stop_latch->listen({});
    }
    for (auto& [id, thread] : m_threads) {
      thread.abandon();
    }
  }

  Coordinator(const Coordinator&) = delete;
  Coordinator& operator=(const Coordinator&) = delete;

  ScheduleResult run(std::span<const SelectedTest> tests) {
    return m_settings.run.workers <= 1 ? run_one_at_a_time(tests) : run_in_parallel(tests);
  }

 private:
  struct RunningTest {
    std::size_t id;
    const TestDescriptor* descriptor;
    Clock::time_point started;
    // What a retry starts again.
    const SelectedTest* test;
    // The tools the test's current attempt starts; ended at the hang notice, with the test left
    // to finish.
    std::shared_ptr<platform::ToolGroup> tools;
  };

  ScheduleResult run_one_at_a_time(std::span<const SelectedTest> tests) {
    // The worker of the test before, which had handed in its result: joined once the next test
    // has started, by when its thread has ended, so the coordinator does not sleep for it.
    std::optional<std::size_t> ending;
    for (const SelectedTest& test : tests) {
      if (std::optional<ScheduleResult> stopped = stop_requested()) {
        return std::move(*stopped);
      }
      if (std::optional<ScheduleResult> ended = begin(test)) {
        return std::move(*ended);
      }
      if (ending) {
        join_worker(*std::exchange(ending, std::nullopt));
      }
      // A test run again stays running until its last attempt is handled.
      do {
        // The result is awaited before the worker's end, so a stop request can wake the wait.
        std::optional<HandedIn> result;
        while (!result) {
          result = m_queue->pop(m_hang_notice_due);
          if (!result) {
            if (std::optional<ScheduleResult> stopped = stop_requested()) {
              return std::move(*stopped);
            }
            give_hang_notice_if_due();
          }
        }
        // A result after the stop began may come from a tool that the stop itself ended.
        if (std::optional<ScheduleResult> stopped = stop_requested()) {
          return std::move(*stopped);
        }
        if (std::optional<ScheduleResult> ended = handle(std::move(*result))) {
          join_worker(test.id);
          return std::move(*ended);
        }
      } while (find_running(test.id) != nullptr);
      ending = test.id;
    }
    if (ending) {
      join_worker(*ending);
    }
    return {};
  }

  ScheduleResult run_in_parallel(std::span<const SelectedTest> tests) {
    std::size_t next = 0;
    std::deque<std::pair<Clock::time_point, std::size_t>> deadlines;
    // Workers that handed in a reported result: joined once the tests taking their places have
    // started, by when their threads have ended (see run_one_at_a_time).
    std::vector<std::size_t> ending;
    while (next < tests.size() || !m_running.empty()) {
      while (next < tests.size() && may_start(tests[next])) {
        if (std::optional<ScheduleResult> stopped = stop_requested()) {
          return std::move(*stopped);
        }
        const SelectedTest& test = tests[next++];
        deadlines.emplace_back(Clock::now() + m_settings.long_running_after, test.id);
        if (std::optional<ScheduleResult> ended = begin(test)) {
          return std::move(*ended);
        }
      }
      for (const std::size_t id : ending) {
        join_worker(id);
      }
      ending.clear();
      std::optional<HandedIn> result;
      while (!result) {
        std::optional<Clock::time_point> wake = m_hang_notice_due;
        if (!deadlines.empty() && (!wake || deadlines.front().first < *wake)) {
          wake = deadlines.front().first;
        }
        result = m_queue->pop(wake);
        // Even a result that came is not reported once the stop began: its tool may have been
        // ended by the stop's cleanup, not by a fault of the test.
        if (std::optional<ScheduleResult> stopped = stop_requested()) {
          return std::move(*stopped);
        }
        const Clock::time_point now = Clock::now();
        while (!deadlines.empty() && deadlines.front().first <= now) {
          const std::size_t id = deadlines.front().second;
          deadlines.pop_front();
          if (const RunningTest* running = find_running(id)) {
            if (std::error_code error = m_reporter.test_long_running(*running->descriptor)) {
              return {error, std::nullopt, false, std::nullopt};
            }
            append_warning(long_running_warning(*running->descriptor));
          }
        }
        give_hang_notice_if_due();
      }
      const std::size_t id = result->test.id;
      if (std::optional<ScheduleResult> ended = handle(std::move(*result))) {
        join_worker(id);
        return std::move(*ended);
      }
      // A test started again has a worker of its own by now, and its last one was joined.
      if (find_running(id) == nullptr) {
        ending.push_back(id);
      }
    }
    for (const std::size_t id : ending) {
      join_worker(id);
    }
    return {};
  }

  // The run's end when a stop was requested: the tests still running, in start order.
  std::optional<ScheduleResult> stop_requested() const {
    if (m_settings.stop_latch == nullptr) {
      return std::nullopt;
    }
    const std::optional<platform::StopRequest> request = m_settings.stop_latch->requested();
    if (!request) {
      return std::nullopt;
    }
    StoppedRun stopped = stopped_run(*request);
    for (const RunningTest& running : m_running) {
      stopped.running.push_back(*running.descriptor);
    }
    return ScheduleResult::stopped_by(std::move(stopped));
  }

  void give_hang_notice_if_due() {
    if (!m_hang_notice_due || Clock::now() < *m_hang_notice_due) {
      return;
    }
    m_hang_notice_due.reset();
    const Clock::time_point now = Clock::now();
    // The tools' texts live in `tools` until the line is written.
    std::vector<std::vector<platform::ToolGroup::RunningTool>> tools;
    tools.reserve(m_running.size());
    std::vector<RunningFor> running;
    for (const RunningTest& test : m_running) {
      tools.push_back(test.tools->running_tools());
      RunningFor entry{test.descriptor->name, now - test.started, {}};
      for (const platform::ToolGroup::RunningTool& tool : tools.back()) {
        entry.tools.push_back({tool.command_line, tool.pid, now - tool.started});
      }
      running.push_back(std::move(entry));
    }
    m_settings.hang_notice->write(
        hang_notice_line(m_settings.hang_notice->run_limit_seconds, running));
    // The outside limit ends the whole process soon: end every tool now, so that the tests
    // finish and every report is whole before it. A later test's tools end as they start.
    m_run_time_up = true;
    for (RunningTest& test : m_running) {
      test.tools->end_tools();
    }
  }

  // A serial test starts on an idle run only, and nothing starts beside it.
  bool may_start(const SelectedTest& test) const {
    if (m_running.empty()) {
      return true;
    }
    const auto runs_alone = [this](const TestDescriptor& descriptor) {
      return descriptor.serial && m_settings.run.tests_enabled && !descriptor.ignore;
    };
    return m_running.size() < m_settings.run.workers && !runs_alone(test.descriptor) &&
           std::none_of(m_running.begin(), m_running.end(), [&](const RunningTest& running) {
             return runs_alone(*running.descriptor);
           });
  }

  RunningTest* find_running(std::size_t id) {
    for (RunningTest& running : m_running) {
      if (running.id == id) {
        return &running;
      }
    }
    return nullptr;
  }

  // Announces `test`, counts it as running and starts it; what ends the run early, if anything.
  std::optional<ScheduleResult> begin(const SelectedTest& test) {
    if (std::error_code error = m_reporter.test_started(test.descriptor)) {
      return ScheduleResult::failed_io(error);
    }
    RunningTest& running = m_running.emplace_back(
        RunningTest{test.id, &test.descriptor, Clock::now(), &test, nullptr});
    if (std::optional<RunnerAbort> refused = start_attempt(running)) {
      return ScheduleResult::aborted(std::move(*refused));
    }
    return std::nullopt;
  }

  // Starts an attempt of `running`'s test with a tool group of its own; a refused thread is the
  // runner's abort. A time limit ends nothing: the test is judged by its time once it ends.
  std::optional<RunnerAbort> start_attempt(RunningTest& running) {
    running.tools = std::make_shared<platform::ToolGroup>();
    if (m_run_time_up) {
      running.tools->end_tools();
    }
    return start(*running.test, running.tools);
  }

  // Starts `test` on a worker of its own, its tools in `tools`; a refused thread is the
  // runner's abort.
  std::optional<RunnerAbort> start(const SelectedTest& test,
                                   const std::shared_ptr<platform::ToolGroup>& tools) {
    if (!m_settings.run.tests_enabled || test.descriptor.ignore) {
      m_queue->push(
          FinishedTest{test.id, test.descriptor, TestOutcome::ignored(), std::nullopt, {}});
      return std::nullopt;
    }
    // The worker holds its own references to the queue and its test, so a worker abandoned by
    // fail fast can still finish and hand in a result nobody reads.
    auto started = platform::start_thread(
        test.descriptor.name, m_settings.run.stack_size,
        [queue = m_queue, test, settings = m_settings.run, run_body = m_settings.run_body, tools] {
          set_thread_name(test.descriptor.name);
          const platform::ToolGroupScope tool_scope(*tools);
          // What escapes ends this thread by an exception, which join reports.
          hand_in(*queue, test, [&] { return run_body(test, settings); });
        });
    if (auto* thread = std::get_if<platform::Thread>(&started)) {
      m_threads.emplace_back(test.id, std::move(*thread));
      return std::nullopt;
    }
    const std::error_code error = std::get<std::error_code>(started);
    if (platform::is_would_block(error)) {
      try {
        const platform::ToolGroupScope tool_scope(*tools);
        hand_in(*m_queue, test, [&] { return m_settings.run_body(test, m_settings.run); });
      } catch (...) {
        // The coordinating thread stood in for the worker; what ended that run counts as the
        // worker's thread ending by an abort, which the stand-in result handed in says.
      }
      return std::nullopt;
    }
    return RunnerAbort{"failed to spawn thread to run test: " + error.message()};
  }

  // Waits for the worker of test `id` to end, if the test had one. Called once its result has
  // been reported: the worker has little left to do by then, so the coordinator seldom sleeps
  // for it, and the result itself says whether the thread ends by an exception.
  void join_worker(std::size_t id) {
    const auto worker = std::find_if(m_threads.begin(), m_threads.end(),
                                     [id](const auto& thread) { return thread.first == id; });
    if (worker != m_threads.end()) {
      static_cast<void>(worker->second.join());
      // The order of the workers does not matter: the last one takes the freed place.
      if (worker != std::prev(m_threads.end())) {
        *worker = std::move(m_threads.back());
      }
      m_threads.pop_back();
    }
  }

  std::size_t failed_attempts_of(std::size_t id) const {
    const auto attempts = m_failed_attempts.find(id);
    return attempts == m_failed_attempts.end() ? 0 : attempts->second.size();
  }

  // Reports and counts a result, or starts a failed test again while it has retries left (it
  // then stays running); what ends the run early, if anything.
  std::optional<ScheduleResult> handle(HandedIn&& handed) {
    // A test that ends while a crash is handled ends because the crash cleanup ended its tools.
    platform::park_if_crashing();
    FinishedTest& test = handed.test;
    test.outcome = apply_late_abort(std::move(test.outcome), handed.thread_aborted);
    // A test whose tools the hang notice ended failed by its time, whatever it made of their end.
    RunningTest* running = find_running(test.id);
    if (running != nullptr && running->tools->ended_a_tool()) {
      test.outcome = TestOutcome::time_limit_exceeded();
    }
    if (running != nullptr && test.outcome.is_failure() &&
        failed_attempts_of(test.id) < m_settings.run.retries) {
      m_failed_attempts[test.id].push_back({test.outcome.kind, std::move(test.outcome.message),
                                            test.exec_time, std::move(test.output)});
      // The next attempt's worker is kept under the same id: the last one, which has handed in
      // and is ending, is joined first.
      join_worker(test.id);
      if (std::optional<RunnerAbort> refused = start_attempt(*running)) {
        return ScheduleResult::aborted(std::move(*refused));
      }
      return std::nullopt;
    }
    if (const auto attempts = m_failed_attempts.find(test.id);
        attempts != m_failed_attempts.end()) {
      test.outcome.failed_attempts = std::move(attempts->second);
      m_failed_attempts.erase(attempts);
    }
    if (m_log != nullptr) {
      if (std::error_code error = m_log->append(test)) {
        return ScheduleResult::failed_io(error);
      }
    }
    if (std::error_code error = m_reporter.test_finished(test.descriptor, test.outcome,
                                                         test.exec_time, test.output, m_summary)) {
      return ScheduleResult::failed_io(error);
    }
    record_result(m_summary, test, m_settings.run.show_output);
    std::erase_if(m_running, [&test](const RunningTest& other) { return other.id == test.id; });
    if (m_settings.run.fail_fast && test.outcome.is_failure()) {
      return ScheduleResult::ended_by_fail_fast();
    }
    return std::nullopt;
  }

  const SchedulerSettings& m_settings;
  Reporter& m_reporter;
  RunSummary& m_summary;
  ResultLog* m_log;
  std::shared_ptr<FinishedQueue> m_queue = std::make_shared<FinishedQueue>();
  // The workers not yet joined, by test id, in no order: a few more than the worker limit.
  std::vector<std::pair<std::size_t, platform::Thread>> m_threads;
  // The failed attempts of the tests being run again.
  std::map<std::size_t, std::vector<FailedAttempt>> m_failed_attempts;
  // The tests started and not yet handled, in start order.
  std::vector<RunningTest> m_running;
  std::optional<Clock::time_point> m_hang_notice_due;
  // The hang notice has been given: the run's outside limit is near.
  bool m_run_time_up = false;
};

}  // namespace

FinishedTest run_test_body(const SelectedTest& test, const RunSettings& settings) {
  const platform::CrashNote crash_note(test.descriptor.name);
  std::optional<ThreadCaptureScope> capture;
  if (settings.capture) {
    capture.emplace(ThreadCaptureScope::OnDemand{});
  }
  const Clock::time_point started = Clock::now();
  RunResult result;
  std::optional<std::string> skipped;
  try {
    result = run_result_from_return(test.body());
  } catch (const TestSkip& skip) {
    skipped = skip.reason();
  } catch (const TestAbort& abort) {
    // Each kind is caught here once, by its type: a rethrow to look at it again would cost the
    // whole unwinding search once more. Only an exception thrown past abort_test (or a TestAbort
    // built by hand) is reported here, after its unwinding: nothing could report it sooner.
    if (!abort.reported()) {
      write_abort_report(abort.message(), AbortSite::from(abort.where()));
    }
    result = AbortedWithText{abort.message()};
  } catch (const std::exception& error) {
    write_abort_report(error.what(), AbortSite::from(std::source_location::current()));
    result = AbortedWithText{error.what()};
  } catch (...) {
    write_abort_report(non_text_payload, AbortSite::from(std::source_location::current()));
    result = AbortedWithValue{handled_exception_type_name()};
  }
  platform::park_if_crashing();
  std::optional<std::chrono::nanoseconds> exec_time;
  if (settings.timing) {
    exec_time = Clock::now() - started;
    if (std::optional<std::string> warning =
            time_limit_warning(test.descriptor, *exec_time, *settings.timing)) {
      append_warning(*warning);
    }
  }
  const SharedCapture output = capture ? capture->buffer() : nullptr;
  capture.reset();
  TestOutcome outcome = skipped ? TestOutcome::skipped(std::move(*skipped))
                                : classify(test.descriptor, result, exec_time, settings.timing);
  return FinishedTest{test.id, test.descriptor, std::move(outcome), exec_time,
                      output ? output->contents() : std::string()};
}

ScheduleResult run_scheduled(std::span<const SelectedTest> tests, const SchedulerSettings& settings,
                             Reporter& reporter, RunSummary& summary, ResultLog* log) {
  Coordinator coordinator(settings, reporter, summary, log);
  return coordinator.run(tests);
}

}  // namespace runner
