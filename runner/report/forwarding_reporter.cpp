/*
 * Passes report operations on to another report. Each override wraps its own call and arguments in
 * a lambda and gives it to the virtual forward(), whose version here runs it on m_next. A derived
 * class that replaces forward() therefore changes where all the operations go, without overriding
 * them one by one.
 */
#include "runner/report/forwarding_reporter.hpp"

namespace runner {

std::error_code ForwardingReporter::forward(const Operation& operation) {
  // The pointer is used unchecked, so the constructor must be given a report, not null.
  return operation(*m_next);
}

std::error_code ForwardingReporter::listing_started() {
  return forward([](Reporter& report) { return report.listing_started(); });
}

std::error_code ForwardingReporter::test_listed(const TestDescriptor& test, std::string_view kind) {
  // The arguments are captured by reference, which holds only because the operation runs before
  // forward() returns; an override must not keep it for later.
  return forward([&](Reporter& report) { return report.test_listed(test, kind); });
}

std::error_code ForwardingReporter::listing_finished(const ListingCounts& counts) {
  return forward([&](Reporter& report) { return report.listing_finished(counts); });
}

std::error_code ForwardingReporter::round_started(std::size_t number, std::size_t rounds) {
  return forward([&](Reporter& report) { return report.round_started(number, rounds); });
}

std::error_code ForwardingReporter::run_started(std::size_t test_count,
                                                std::optional<std::uint64_t> shuffle_seed) {
  return forward([&](Reporter& report) { return report.run_started(test_count, shuffle_seed); });
}

std::error_code ForwardingReporter::test_started(const TestDescriptor& test) {
  return forward([&](Reporter& report) { return report.test_started(test); });
}

std::error_code ForwardingReporter::test_long_running(const TestDescriptor& test) {
  return forward([&](Reporter& report) { return report.test_long_running(test); });
}

std::error_code ForwardingReporter::test_finished(const TestDescriptor& test,
                                                  const TestOutcome& outcome,
                                                  std::optional<std::chrono::nanoseconds> exec_time,
                                                  std::string_view output,
                                                  const RunSummary& summary) {
  // A derived forward() may run this several times, once per report, so the lambda must leave its
  // arguments unchanged.
  return forward([&](Reporter& report) {
    return report.test_finished(test, outcome, exec_time, output, summary);
  });
}

std::error_code ForwardingReporter::run_finished(const RunSummary& summary) {
  return forward([&](Reporter& report) { return report.run_finished(summary); });
}

std::error_code ForwardingReporter::run_stopped(const RunSummary& summary,
                                                const StoppedRun& stopped) {
  return forward([&](Reporter& report) { return report.run_stopped(summary, stopped); });
}

}  // namespace runner
