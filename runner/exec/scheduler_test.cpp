/*
 * Drives run_scheduled, run_test_body and StopLatch with small hand-made tests and checks what
 * comes out. A typical case builds SelectedTest values with make_test, fills SchedulerSettings and
 * passes a RecordingReporter, which turns callbacks into lines of text; the assertions then read
 * those lines, the RunSummary and the returned ScheduleResult. Where a case depends on the order
 * of events between threads, a Gate or the reporter's wait_for fixes that order. Cases that
 * compare captured output call install_capturing_streams before the bodies run.
 */
#include "runner/exec/scheduler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.hpp"
#include "runner/exec/abort_report.hpp"
#include "runner/exec/capture.hpp"
#include "runner/exec/result_log.hpp"
#include "runner/exec/stop_latch.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/thread_name.hpp"
#include "testing/read_file.hpp"

namespace runner {
namespace {

// Records the run operations as lines, and lets tests wait for a long-running notice.
class RecordingReporter : public Reporter {
 public:
  // An empty error_code means success, so this reporter never gives the scheduler an error to pass
  // on. The listing and run-level callbacks leave no line, which keeps the expected event lists
  // down to test-level lines.
  std::error_code listing_started() override { return {}; }
  std::error_code test_listed(const TestDescriptor&, std::string_view) override { return {}; }
  std::error_code listing_finished(const ListingCounts&) override { return {}; }
  std::error_code run_started(std::size_t, std::optional<std::uint64_t>) override { return {}; }
  std::error_code test_started(const TestDescriptor& test) override {
    record("started " + std::string(test.name));
    return {};
  }
  std::error_code test_long_running(const TestDescriptor& test) override {
    record("long " + std::string(test.name));
    return {};
  }
  std::error_code test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                std::optional<std::chrono::nanoseconds>, std::string_view,
                                const RunSummary& summary) override {
    // The sum shows whether the summary already counts this result: for four tests run one after
    // another, 0, 1, 2, 3 means that each call comes before its own result is added.
    finished_counts_before.push_back(summary.passed + summary.failed + summary.ignored);
    outcomes.push_back(outcome);
    // The outcome kind is written as its number, which is why expected lines are built from the
    // constants `passed`, `failed` and `ignored`.
    record("finished " + std::string(test.name) + " " +
           std::to_string(static_cast<int>(outcome.kind)));
    return {};
  }
  std::error_code run_finished(const RunSummary&) override { return {}; }

  // Blocks until a line equal to the whole of `event` is on record. The predicate searches the
  // full history, so a line recorded before the call counts too. There is no time limit: an event
  // that never comes hangs the caller.
  void wait_for(const std::string& event) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(
        lock, [&] { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); });
  }
  // Hands out a copy made under the lock, so the caller can search or sort it without holding up
  // the recording.
  std::vector<std::string> events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }

  // Unlike the events, these two are written without m_mutex, so read them only once run_scheduled
  // has returned.
  std::vector<std::size_t> finished_counts_before;
  std::vector<TestOutcome> outcomes;

 private:
  void record(std::string event) {
    {
      std::lock_guard lock(m_mutex);
      m_events.push_back(std::move(event));
    }
    // Wakes every waiter, because tests may wait for different lines at the same time and a single
    // wake-up could reach one whose line has not come yet.
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

// A gate a test body waits on until the test fixture opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened_cv;
  // Changes only from false to true, so a wait that begins after open() returns at once.
  bool opened = false;

  void open() {
    {
      // Changing the flag under the mutex keeps a waiter from finding it false and then going to
      // sleep after the notification has already passed.
      std::lock_guard lock(mutex);
      opened = true;
    }
    opened_cv.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    opened_cv.wait(lock, [this] { return opened; });
  }
  // False when `bound` passed first.
  bool wait_for(std::chrono::seconds bound) {
    std::unique_lock lock(mutex);
    return opened_cv.wait_for(lock, bound, [this] { return opened; });
  }
};

constexpr int passed = static_cast<int>(OutcomeKind::Passed);
constexpr int failed = static_cast<int>(OutcomeKind::Failed);
constexpr int ignored = static_cast<int>(OutcomeKind::Ignored);

SelectedTest make_test(std::size_t id, std::string_view name, std::function<TestResult()> body) {
  SelectedTest test{id, {}, std::move(body)};
  test.descriptor.name = name;
  return test;
}

// An empty TestResult stands for success; one that holds a text stands for a failure.
TestResult pass() { return std::nullopt; }

// Returns views, not copies, so the text behind the descriptors' names must still exist when the
// result is compared.
std::vector<std::string_view> names_of(const std::vector<TestDescriptor>& tests) {
  std::vector<std::string_view> names;
  for (const TestDescriptor& test : tests) {
    names.push_back(test.name);
  }
  return names;
}

// Takes one test for each way of ending: passed, aborted, failed by a returned text, and ignored.
// The events are compared unsorted, so each finish line must come before the next start line.
TEST(Scheduler, OneWorkerRunsStrictlyInOrderAndSummarises) {
  std::vector<SelectedTest> tests = {
      make_test(0, "a_prints",
                [] {
                  std::cout << "hello from a\n";
                  return pass();
                }),
      make_test(1, "b_fails", []() -> TestResult { abort_test("b went wrong"); }),
      make_test(2, "c_returns_text", [] { return TestResult("returned failure"); }),
      make_test(3, "d_ignored", [] { return pass(); }),
  };
  // The body would pass, so a count under ignored rather than passed shows that this flag decides
  // the outcome. The test is still announced and finished like the others.
  tests[3].descriptor.ignore = true;
  install_capturing_streams();
  RecordingReporter reporter;
  RunSummary summary;
  SchedulerSettings settings;
  settings.run.show_output = true;
  const ScheduleResult result = run_scheduled(tests, settings, reporter, summary, nullptr);

  EXPECT_FALSE(result.error);
  EXPECT_FALSE(result.stopped_by_fail_fast);
  const std::vector<std::string> expected = {
      "started a_prints",       "finished a_prints " + std::to_string(passed),
      "started b_fails",        "finished b_fails " + std::to_string(failed),
      "started c_returns_text", "finished c_returns_text " + std::to_string(failed),
      "started d_ignored",      "finished d_ignored " + std::to_string(ignored),
  };
  EXPECT_EQ(reporter.events(), expected);
  EXPECT_EQ(reporter.finished_counts_before, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(summary.passed, 1u);
  EXPECT_EQ(summary.failed, 2u);
  EXPECT_EQ(summary.ignored, 1u);
  // ASSERT leaves the case when the size is wrong, because the next check indexes into the vector.
  ASSERT_EQ(summary.successes.size(), 1u);
  EXPECT_EQ(summary.successes[0].second, "hello from a\n");
  ASSERT_EQ(summary.failures.size(), 2u);
  // rfind with position 0 can match only at the start, so this is a starts-with check. The report
  // opens with a newline and the test's name as the thread name; the thread id after it varies, so
  // only the fixed pieces are compared.
  EXPECT_EQ(summary.failures[0].second.rfind("\nthread 'b_fails' (", 0), 0u);
  EXPECT_NE(summary.failures[0].second.find(":\nb went wrong\n"), std::string::npos);
  // A returned failure text is a failure without an abort report.
  EXPECT_EQ(summary.failures[1].second, "");
  ASSERT_EQ(summary.ignored_tests.size(), 1u);
  EXPECT_EQ(summary.ignored_tests[0].first.name, "d_ignored");
}

// Without a report that shows passed tests' output at the end, the summary keeps none of it;
// a failure's output stays for the failures section.
TEST(Scheduler, KeepsPassedOutputOnlyWhenItIsShown) {
  std::vector<SelectedTest> tests = {
      make_test(0, "prints",
                [] {
                  std::cout << "hello\n";
                  return pass();
                }),
      make_test(1, "fails",
                []() -> TestResult {
                  std::cout << "before the abort\n";
                  abort_test("went wrong");
                }),
  };
  install_capturing_streams();
  // The same test list serves both rounds, with a fresh reporter and summary each time. Only the
  // successes depend on `keep`; the checks on the failure must hold either way.
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    RecordingReporter reporter;
    RunSummary summary;
    SchedulerSettings settings;
    settings.run.show_output = keep;
    run_scheduled(tests, settings, reporter, summary, nullptr);
    EXPECT_EQ(summary.passed, 1u);
    EXPECT_EQ(summary.successes.size(), keep ? 1u : 0u);
    ASSERT_EQ(summary.failures.size(), 1u);
    // The abort report follows the printed text and holds varying parts, so only the beginning is
    // compared.
    EXPECT_EQ(summary.failures[0].second.rfind("before the abort\n", 0), 0u);
  }
}

// The coordinator's events show what ran beside what: a serial test starts once every earlier
// test finished, and nothing starts before it finishes; the others still start together. The
// finish order of tests running together varies, so each run of finishes is sorted.
TEST(Scheduler, SerialTestsRunAloneBetweenParallelOnes) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string_view, bool>> tests;  // name, serial
    std::vector<std::string> expected;
  };
  const std::string ok = " " + std::to_string(passed);
  // Within a group of tests that run together, the finish lines are written in name order, because
  // the loop below sorts them that way before comparing.
  const std::vector<Row> rows = {
      {"between two pairs",
       {{"a", false}, {"b", false}, {"s", true}, {"c", false}, {"d", false}},
       {"started a", "started b", "finished a" + ok, "finished b" + ok, "started s",
        "finished s" + ok, "started c", "started d", "finished c" + ok, "finished d" + ok}},
      {"first and last, and two in a row",
       {{"s", true}, {"a", false}, {"b", false}, {"t", true}, {"u", true}},
       {"started s", "finished s" + ok, "started a", "started b", "finished a" + ok,
        "finished b" + ok, "started t", "finished t" + ok, "started u", "finished u" + ok}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<SelectedTest> tests;
    for (const auto& [name, serial] : row.tests) {
      // The id is the size before the push, so ids count up from 0 in list order.
      tests.push_back(make_test(tests.size(), name, pass));
      tests.back().descriptor.serial = serial;
    }
    RecordingReporter reporter;
    RunSummary summary;
    SchedulerSettings settings;
    // No row has more than two parallel tests in a row, so a third worker is always free. A serial
    // test that wrongly shared its time would therefore have room to do so and show up in the
    // events.
    settings.run.workers = 3;
    run_scheduled(tests, settings, reporter, summary, nullptr);
    std::vector<std::string> events = reporter.events();
    // Sorts each unbroken run of finish lines and leaves the start lines where they are. For
    // example, started a, started b, finished b, finished a, started s becomes started a, started
    // b, finished a, finished b, started s.
    for (auto run = events.begin(); run != events.end();) {
      const auto is_finish = [](const std::string& event) { return event.starts_with("finished"); };
      const auto end = std::find_if_not(run, events.end(), is_finish);
      std::sort(run, end);
      // On a start line find_if_not returns `run` itself and the sort covers nothing, so the loop
      // has to step one ahead or it would never end. That step is valid because the loop condition
      // has just shown that `run` is not events.end().
      run = end == run ? end + 1 : end;
    }
    EXPECT_EQ(events, row.expected);
  }
}

TEST(Scheduler, DisabledTestsAreIgnoredWithoutRunning) {
  bool ran = false;
  std::vector<SelectedTest> tests = {make_test(0, "would_run", [&ran] {
    ran = true;
    return pass();
  })};
  RecordingReporter reporter;
  RunSummary summary;
  SchedulerSettings settings;
  settings.run.workers = 2;
  // The descriptor's own ignore flag stays clear here, so the ignored count can come only from
  // this setting.
  settings.run.tests_enabled = false;
  // Timing is asked for as well, although no body runs that could be measured.
  settings.run.timing = TimingSettings{};
  run_scheduled(tests, settings, reporter, summary, nullptr);
  EXPECT_FALSE(ran);
  EXPECT_EQ(summary.ignored, 1u);
  EXPECT_EQ(summary.ignored_tests[0].second, "");
}

// Prints while the stack of an aborting test unwinds, as a scratch directory's cleanup might.
struct PrintsWhenUnwound {
  ~PrintsWhenUnwound() { std::cout << "unwinding\n"; }
};

// Calls run_test_body directly, without scheduler or reporter, and compares the output it returns.
// The place of the "unwinding" line tells when the report was written: before it for abort_test,
// after it for a runtime_error.
TEST(Scheduler, AbortTestReportsBeforeUnwindingOtherExceptionsAtTheBoundary) {
  install_capturing_streams();
  const std::string_view note =
      "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n";
  // Whether this report is the first of the process (and carries the note) depends on which
  // tests ran before; the rest is exact.
  auto without_note = [&](std::string text) {
    // Cuts out one copy of the note; a text without it comes back unchanged.
    if (const std::size_t at = text.find(note); at != std::string::npos) {
      text.erase(at, note.size());
    }
    return text;
  };

  // Filled inside the body and handed to abort_test from there, so the expected report below can
  // be formatted for exactly the same place.
  std::source_location where;
  const FinishedTest aborted = run_test_body(make_test(0, "aborts",
                                                       [&where]() -> TestResult {
                                                         const PrintsWhenUnwound guard;
                                                         std::cout << "before\n";
                                                         where = std::source_location::current();
                                                         abort_test("stop", where);
                                                       }),
                                             RunSettings{});
  EXPECT_EQ(aborted.outcome.kind, OutcomeKind::Failed);
  // The expected report takes its thread name and id from the calling thread. They match only
  // because run_test_body runs the body on that same thread.
  EXPECT_EQ(without_note(aborted.output),
            "before\n" +
                format_abort_report(current_thread_name(), platform::current_thread_id(),
                                    AbortSite::from(where), "stop", "") +
                "unwinding\n");

  // An exception from elsewhere is only seen once its unwinding is over.
  const FinishedTest thrown = run_test_body(make_test(1, "throws",
                                                      []() -> TestResult {
                                                        const PrintsWhenUnwound guard;
                                                        std::cout << "before\n";
                                                        throw std::runtime_error("boom");
                                                      }),
                                            RunSettings{});
  EXPECT_EQ(thrown.outcome.kind, OutcomeKind::Failed);
  const std::string output = without_note(thrown.output);
  // The first newline after "unwinding" ends the guard's own line; the second one opens the
  // report.
  EXPECT_EQ(output.rfind("before\nunwinding\n\nthread '", 0), 0u) << output;
  EXPECT_TRUE(output.ends_with(":\nboom\n")) << output;
  // The second search starts one past the first hit, so npos means the phrase does not occur again
  // and the exception was reported once. If the phrase were absent, npos + 1 would wrap to 0 and
  // the search would still find nothing.
  EXPECT_EQ(output.find("panicked at", output.find("panicked at") + 1), std::string::npos)
      << output;
}

namespace payload_fixture {
// Carries no text, so only its type can be shown. The nested namespace makes the expected message
// spell out the full qualified name.
struct Payload {};
}  // namespace payload_fixture

// What a test throws reaches the classification as its payload: an expected abort's message
// check shows the text it found, or the type of a payload that is not text.
TEST(Scheduler, TakesEachKindOfPayloadAsItWasThrown) {
  struct Row {
    const char* name;
    std::function<TestResult()> body;
    std::string message;
  };
  // `mismatch` and `expected` enclose a payload that is text; `non_text` and `expected_value`
  // enclose the type name of one that is not.
  const std::string mismatch = "panic did not contain expected string\n      panic message: ";
  const std::string expected = "\n expected substring: \"zzz\"";
  const std::string non_text = "expected panic with string value,\n found non-string value: `";
  const std::string expected_value = "`\n     expected substring: \"zzz\"";
  // The explicit length 3 keeps the NUL and the "b"; built from the bare literal, the string would
  // end after "a". The message shows that NUL as a backslash and a zero, hence the raw string. A
  // thrown C string counts as non-text and appears under its type, `char const*`, since a thrown
  // array decays to a pointer.
  const std::vector<Row> rows = {
      {"test abort keeps NUL bytes", []() -> TestResult { abort_test(std::string("a\0b", 3)); },
       mismatch + R"("a\0b")" + expected},
      {"standard exception", []() -> TestResult { throw std::runtime_error("disk full"); },
       mismatch + R"("disk full")" + expected},
      {"int", []() -> TestResult { throw 7; }, non_text + "int" + expected_value},
      {"class", []() -> TestResult { throw payload_fixture::Payload{}; },
       non_text + "runner::(anonymous namespace)::payload_fixture::Payload" + expected_value},
      {"C string", []() -> TestResult { throw "text"; }, non_text + "char const*" + expected_value},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SelectedTest test = make_test(0, row.name, row.body);
    // None of the payloads contains "zzz", so each row ends in the failing branch of the message
    // check and its outcome carries a message to compare.
    test.descriptor.expectation = {AbortExpectation::Kind::ExpectedWithMessage, "zzz"};
    const FinishedTest finished = run_test_body(test, RunSettings{});
    EXPECT_EQ(finished.outcome.kind, OutcomeKind::FailedWithMessage);
    EXPECT_EQ(finished.outcome.message, row.message);
  }
}

TEST(Scheduler, FailedWithMessageAppendsTheNoteToTheOutput) {
  std::vector<SelectedTest> tests = {make_test(0, "expects_abort", [] {
    std::cout << "out\n";
    return pass();
  })};
  // The body returns normally, which is just what this expectation forbids, so the passing result
  // turns into a failure with a message.
  tests[0].descriptor.expectation.kind = AbortExpectation::Kind::Expected;
  install_capturing_streams();
  RecordingReporter reporter;
  RunSummary summary;
  run_scheduled(tests, SchedulerSettings{}, reporter, summary, nullptr);
  ASSERT_EQ(summary.failures.size(), 1u);
  // The line break before the note is the one the body printed after "out".
  EXPECT_EQ(summary.failures[0].second, "out\nnote: test did not panic as expected");
}

TEST(Scheduler, AResultLostOutsideTheTestFailsItAndTheRunGoesOn) {
  // Stands for a worker that cannot copy its test's output: the failure is outside the test.
  const auto run_body = [](const SelectedTest& test, const RunSettings& exec) {
    if (test.descriptor.name == "loses_its_result") {
      throw std::bad_alloc();
    }
    return run_test_body(test, exec);
  };
  for (const std::size_t workers : {1u, 2u}) {
    SCOPED_TRACE("workers " + std::to_string(workers));
    std::vector<SelectedTest> tests = {
        make_test(0, "loses_its_result", [] { return pass(); }),
        make_test(1, "runs_after_it", [] { return pass(); }),
    };
    RecordingReporter reporter;
    RunSummary summary;
    SchedulerSettings settings;
    settings.run.workers = workers;
    settings.run_body = run_body;
    const ScheduleResult result = run_scheduled(tests, settings, reporter, summary, nullptr);

    // Losing one result is not an error of the run itself: the error stays clear, and both tests
    // are still counted, one passed and one failed.
    EXPECT_FALSE(result.error);
    EXPECT_EQ(summary.passed, 1u);
    EXPECT_EQ(summary.failed, 1u);
    ASSERT_EQ(summary.failures.size(), 1u);
    EXPECT_EQ(summary.failures[0].first.name, "loses_its_result");
    EXPECT_EQ(summary.failures[0].second, "note: panicked after reporting success");
  }
}

TEST(Scheduler, LongRunningNoticeComesOncePerTestOnlyWithSeveralWorkers) {
  RecordingReporter reporter;
  // Each test waits until its own notice has been given, so the notice is certain to come.
  std::vector<SelectedTest> tests = {
      make_test(0, "slow_one",
                [&reporter] {
                  reporter.wait_for("long slow_one");
                  return pass();
                }),
      make_test(1, "slow_two",
                [&reporter] {
                  reporter.wait_for("long slow_two");
                  return pass();
                }),
  };
  RunSummary summary;
  SchedulerSettings settings;
  settings.run.workers = 2;
  // The exact length does not matter to the result, since the bodies wait for the notice and not
  // for time to pass; a short one keeps the case quick.
  settings.long_running_after = std::chrono::milliseconds(20);
  run_scheduled(tests, settings, reporter, summary, nullptr);

  const std::vector<std::string> events = reporter.events();
  // The loop variable is a std::string made from each literal, so "started " + name joins two
  // texts; with plain C strings it would not compile.
  for (const std::string name : {"slow_one", "slow_two"}) {
    SCOPED_TRACE(name);
    const auto started = std::find(events.begin(), events.end(), "started " + name);
    const auto notice = std::find(events.begin(), events.end(), "long " + name);
    const auto finished =
        std::find(events.begin(), events.end(), "finished " + name + " " + std::to_string(passed));
    EXPECT_LT(started, notice);
    EXPECT_LT(notice, finished);
    // A missing finish line would give end() and still satisfy the comparison above, so it needs
    // this check. A missing start or notice gives end() on the left of a comparison and fails
    // there.
    EXPECT_NE(finished, events.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), "long " + name), 1);
  }
  EXPECT_EQ(summary.passed, 2u);
}

TEST(Scheduler, FailFastAbandonsRunningTestsAndReportsNothingMoreOfThem) {
  // Shared ownership, because the abandoned worker may still be inside wait() when this case's
  // locals are gone; the copy in the body keeps the gate alive for it.
  auto gate = std::make_shared<Gate>();
  std::vector<SelectedTest> tests = {
      make_test(0, "blocked",
                [gate] {
                  gate->wait();
                  return pass();
                }),
      make_test(1, "fails", []() -> TestResult { abort_test("stop here"); }),
      make_test(2, "never_started", [] { return pass(); }),
  };
  RecordingReporter reporter;
  RunSummary summary;
  SchedulerSettings settings;
  // "blocked" holds one worker, so the failure arrives from the other while a test is still
  // running, and no worker is free for the third test before that.
  settings.run.workers = 2;
  settings.run.fail_fast = true;
  // The gate is still shut here, so the call can return only by leaving "blocked" behind. Opening
  // it earlier would let that test finish and perhaps be reported.
  const ScheduleResult result = run_scheduled(tests, settings, reporter, summary, nullptr);
  gate->open();  // lets the abandoned worker end before this test binary does

  EXPECT_TRUE(result.stopped_by_fail_fast);
  const std::vector<std::string> expected = {"started blocked", "started fails",
                                             "finished fails " + std::to_string(failed)};
  EXPECT_EQ(reporter.events(), expected);
  EXPECT_EQ(summary.failed, 1u);
  EXPECT_EQ(summary.passed, 0u);
}

// A failed test runs again on a fresh thread until it passes or its retries are spent, and is
// announced and reported once, with its failed attempts; only its final failure stops fail fast.
TEST(Scheduler, RetriesAFailedTestOnFreshThreadsAndReportsItOnce) {
  for (const std::size_t workers : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(workers);
    // Guards `threads` and `runs`, which bodies on several workers update at the same time.
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::map<std::string_view, int> runs;
    // Fails its first `failures` runs (a returned text fails without a message), printing
    // which run it is.
    const auto failing_first = [&](std::string_view name, int failures) {
      // The name and the count are copied because the returned body outlives the call to
      // failing_first. The mutex and the two containers are taken by reference, as they outlive
      // the run.
      return [&, name, failures]() -> TestResult {
        int run = 0;
        {
          std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
          // A new map entry starts at 0, so the first run of a name is run 1.
          run = ++runs[name];
        }
        std::cout << "run " << run << "\n";
        if (run <= failures) {
          return TestResult("failed run " + std::to_string(run));
        }
        return pass();
      };
    };
    std::vector<SelectedTest> tests = {
        make_test(0, "flaky", failing_first("flaky", 2)),
        make_test(1, "passes", failing_first("passes", 0)),
        make_test(2, "always", failing_first("always", 100)),
    };
    install_capturing_streams();
    RecordingReporter reporter;
    RunSummary summary;
    SchedulerSettings settings;
    settings.run.workers = workers;
    // Two retries allow three attempts. "flaky" fails runs 1 and 2 and passes on run 3, "always"
    // fails all three, and "passes" needs only one, which makes seven body runs in total.
    settings.run.retries = 2;
    // One at a time, the flaky test's failed attempts must not stop the tests after it; with
    // several, which final result comes last is up to the threads.
    settings.run.fail_fast = workers == 1;
    const ScheduleResult result = run_scheduled(tests, settings, reporter, summary, nullptr);

    // With one worker "always" comes last, so its final failure sets the flag even though no test
    // is left to skip.
    EXPECT_EQ(result.stopped_by_fail_fast, workers == 1);
    std::vector<std::string> events = reporter.events();
    // Several workers mix their lines in varying order, so the lines are compared as a sorted
    // list. Six lines for seven body runs show that retries are not announced separately.
    std::sort(events.begin(), events.end());
    const std::vector<std::string> expected = {"finished always " + std::to_string(failed),
                                               "finished flaky " + std::to_string(passed),
                                               "finished passes " + std::to_string(passed),
                                               "started always",
                                               "started flaky",
                                               "started passes"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(runs, (std::map<std::string_view, int>{{"always", 3}, {"flaky", 3}, {"passes", 1}}));
    // Every attempt ran on a worker, none on the coordinating thread.
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    // Each failed attempt keeps the output of its own run only, so the second holds "run 2"
    // without the "run 1" before it.
    const std::vector<FailedAttempt> flaky_attempts = {
        {OutcomeKind::Failed, "", std::nullopt, "run 1\n"},
        {OutcomeKind::Failed, "", std::nullopt, "run 2\n"}};
    // Outcomes arrive in varying order, so they are told apart by their content, not their
    // position. attempts() includes the final run, which gives 3 for the test that fails
    // throughout.
    for (const TestOutcome& outcome : reporter.outcomes) {
      if (outcome.kind == OutcomeKind::Failed) {
        EXPECT_EQ(outcome.attempts(), 3u);
      } else if (outcome.is_flaky()) {
        EXPECT_EQ(outcome.failed_attempts, flaky_attempts);
      } else {
        EXPECT_EQ(outcome.attempts(), 1u);
      }
    }
    EXPECT_EQ(summary.passed, 2u);
    EXPECT_EQ(summary.flaky, 1u);
    EXPECT_EQ(summary.failed, 1u);
    ASSERT_EQ(summary.failures.size(), 1u);
    // The failures section gets the last attempt's output, not that of the two before it.
    EXPECT_EQ(summary.failures[0].second, "run 3\n");
  }
}

// A retry's attempt runs on its own worker while the coordinator goes on: the attempt before,
// which has handed in, is joined first, never the new one. Here the retry passes only once a
// test that can start after it opens its gate.
TEST(Scheduler, ARetryRunsWhileTheCoordinatorStartsTheNextTest) {
  // Plain locals captured by reference are enough here, because this run abandons no worker and
  // the tests have finished when run_scheduled returns.
  Gate retry_running;
  Gate opened_by_last;
  std::atomic<int> flaky_runs{0};
  std::vector<SelectedTest> tests = {
      make_test(0, "flaky",
                [&]() -> TestResult {
                  // Atomic because the attempts run on different threads. The first attempt gets 1
                  // and fails; the retry gets 2 and goes on.
                  if (++flaky_runs == 1) {
                    return TestResult("first attempt fails");
                  }
                  // Starts a chain: "holds_a_worker" ends, its worker becomes free for
                  // "opens_the_gate", and that test opens the gate awaited below. The chain
                  // completes only if the coordinator starts a test while this attempt is still
                  // running.
                  retry_running.open();
                  // Bounded, so a coordinator waiting on this attempt fails the test, not hangs.
                  if (!opened_by_last.wait_for(std::chrono::seconds(60))) {
                    return TestResult("the test after the retry never started");
                  }
                  return pass();
                }),
      // Holds the other worker until the retry runs, so the last test starts only after it.
      make_test(1, "holds_a_worker",
                [&] {
                  retry_running.wait();
                  return pass();
                }),
      make_test(2, "opens_the_gate",
                [&] {
                  opened_by_last.open();
                  return pass();
                }),
  };
  RecordingReporter reporter;
  RunSummary summary;
  SchedulerSettings settings;
  settings.run.workers = 2;
  settings.run.retries = 1;
  run_scheduled(tests, settings, reporter, summary, nullptr);

  EXPECT_EQ(flaky_runs.load(), 2);
  EXPECT_EQ(summary.passed, 3u);
  // A flaky test counts as passed too, so `passed` is 3 and not 2.
  EXPECT_EQ(summary.flaky, 1u);
  EXPECT_EQ(summary.failed, 0u);
}

TEST(Scheduler, FailFastWithOneWorkerStartsNothingAfterTheFailure) {
  std::vector<SelectedTest> tests = {
      make_test(0, "fails", []() -> TestResult { abort_test("stop here"); }),
      make_test(1, "never_started", [] { return pass(); }),
  };
  RecordingReporter reporter;
  RunSummary summary;
  SchedulerSettings settings;
  settings.run.fail_fast = true;
  EXPECT_TRUE(run_scheduled(tests, settings, reporter, summary, nullptr).stopped_by_fail_fast);
  // The two events are the start and the finish of "fails"; starting the second test would add
  // more.
  EXPECT_EQ(reporter.events().size(), 2u);
}

TEST(Scheduler, ResultLogGetsALinePerResultInArrivalOrder) {
  // The random number keeps runs going on at the same time from sharing one log file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("scheduler_log_" + std::to_string(std::random_device()()) + ".log");
  std::vector<SelectedTest> tests = {
      make_test(0, "first", [] { return pass(); }),
      make_test(1, "second", []() -> TestResult { abort_test("no"); }),
  };
  {
    // The inner scope ends the log's lifetime before the file is read back.
    auto log = ResultLog::create(path);
    RecordingReporter reporter;
    RunSummary summary;
    run_scheduled(tests, SchedulerSettings{}, reporter, summary, &std::get<ResultLog>(log));
  }
  const std::string text = test_support::read_file(path);
  // Removed before the comparison, so a mismatch leaves no file behind.
  std::filesystem::remove(path);
  EXPECT_EQ(text, "ok first\nfailed second\n");
}

TEST(Scheduler, StopRequestEndsTheRunWithTheTestsStillRunning) {
  for (const std::size_t workers : {std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE(workers);
    // Shared with the workers, which the stop abandons and which end only after the gate opens.
    auto gate = std::make_shared<Gate>();
    const auto gated = [gate] {
      gate->wait();
      return pass();
    };
    // One test more than the largest worker count, so "third" has no worker as long as the gate is
    // shut.
    std::vector<SelectedTest> tests = {make_test(0, "first", gated), make_test(1, "second", gated),
                                       make_test(2, "third", gated)};
    RecordingReporter reporter;
    RunSummary summary;
    StopLatch stop_latch;
    SchedulerSettings settings;
    settings.run.workers = workers;
    settings.stop_latch = &stop_latch;
    // Waits for the last test that can start, which fixes the list of running tests: "first" with
    // one worker, "first" and "second" with two. Declared after the reporter and the latch, the
    // thread is joined before either is destroyed.
    std::jthread requester([&] {
      reporter.wait_for(workers == 1 ? "started first" : "started second");
      stop_latch.request(platform::StopRequest{2, "SIGINT"});
    });
    const ScheduleResult result = run_scheduled(tests, settings, reporter, summary, nullptr);
    // Opened only after the run is over; before that, a body that ended could be reported or make
    // room for "third".
    gate->open();
    ASSERT_TRUE(result.stopped.has_value());
    EXPECT_EQ(result.stopped->signal_name, "SIGINT");
    const std::vector<std::string_view> running =
        workers == 1 ? std::vector<std::string_view>{"first"}
                     : std::vector<std::string_view>{"first", "second"};
    EXPECT_EQ(names_of(result.stopped->running), running);
    for (const std::string& event : reporter.events()) {
      EXPECT_EQ(event.rfind("started", 0), 0u) << event;
      EXPECT_NE(event, "started third");
    }
  }
}

TEST(Scheduler, NoResultIsReportedOnceTheStopBegan) {
  // The stop's cleanup ends the tools, so a test failing right after it was no fault of its own.
  for (const std::size_t workers : {std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE(workers);
    StopLatch stop_latch;
    // The body requests the stop itself and fails afterwards, so the latch already holds the
    // signal when the failure is handed in.
    const auto stopped_then_failed = [&stop_latch] {
      stop_latch.request(platform::StopRequest{15, "SIGTERM"});
      return TestResult("its tool was ended");
    };
    std::vector<SelectedTest> tests = {make_test(0, "first", stopped_then_failed)};
    RecordingReporter reporter;
    RunSummary summary;
    SchedulerSettings settings;
    settings.run.workers = workers;
    settings.stop_latch = &stop_latch;
    const ScheduleResult result = run_scheduled(tests, settings, reporter, summary, nullptr);
    ASSERT_TRUE(result.stopped.has_value());
    // The body has ended, yet the test is listed as still running, because its result was dropped.
    EXPECT_EQ(names_of(result.stopped->running), std::vector<std::string_view>{"first"});
    EXPECT_EQ(reporter.events(), std::vector<std::string>{"started first"});
  }
}

TEST(StopLatch, FirstRequestCountsUntilTheResultsAreFinal) {
  StopLatch before;
  EXPECT_TRUE(before.request(platform::StopRequest{2, "SIGINT"}));
  EXPECT_FALSE(before.request(platform::StopRequest{15, "SIGTERM"}));
  ASSERT_TRUE(before.seal().has_value());
  // The refused second request did not replace the first, and sealing leaves a signal that came
  // earlier readable.
  EXPECT_EQ(before.requested()->name, "SIGINT");

  // A request during the final report changes nothing: the run ends by its results.
  StopLatch after;
  // An empty return tells the caller that no stop came in time; from then on a request is refused
  // and nothing is stored.
  EXPECT_FALSE(after.seal().has_value());
  EXPECT_FALSE(after.request(platform::StopRequest{2, "SIGINT"}));
  EXPECT_FALSE(after.requested().has_value());
}

TEST(Scheduler, HangNoticeNamesTheRunningTestsOnce) {
  for (const std::size_t workers : {std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE(workers);
    auto gate = std::make_shared<Gate>();
    std::vector<SelectedTest> tests = {make_test(0, "gated", [gate] {
      gate->wait();
      return pass();
    })};
    std::vector<std::string> notices;
    RecordingReporter reporter;
    RunSummary summary;
    SchedulerSettings settings;
    settings.run.workers = workers;
    // Due at once: the test waits until the notice has been given.
    settings.hang_notice =
        HangNotice{std::chrono::steady_clock::now(), 7, [&notices, gate](std::string_view line) {
                     // Stores the line as a string of its own, since a view need not stay valid
                     // after the callback.
                     notices.emplace_back(line);
                     gate->open();
                   }};
    const ScheduleResult result = run_scheduled(tests, settings, reporter, summary, nullptr);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(summary.passed, 1u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind(
                  "note: TEST_TIMEOUT of 7 s nearly reached; tests still running: gated (", 0),
              0u)
        << notices[0];
  }
}

}  // namespace
}  // namespace runner
