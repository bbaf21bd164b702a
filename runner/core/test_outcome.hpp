#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

enum class OutcomeKind { Passed, Failed, FailedWithMessage, Ignored, TimeLimitExceeded };

// A failed run of a test that was run again (TEST_RETRIES): its classification (a failure),
// `message` as for TestOutcome, its execution time when timed and its captured output.
struct FailedAttempt {
  OutcomeKind kind = OutcomeKind::Failed;
  std::string message;
  std::optional<std::chrono::nanoseconds> exec_time;
  std::string output;

  friend bool operator==(const FailedAttempt&, const FailedAttempt&) = default;
};

// The classification of a test's last run; `message` is set for FailedWithMessage, and for
// Ignored when the test skipped at run time with a reason (runner::skip). A test
// run again after failures carries those failed runs, oldest first: it passed on a retry (flaky)
// or failed every attempt.
struct TestOutcome {
  OutcomeKind kind = OutcomeKind::Passed;
  std::string message;
  std::vector<FailedAttempt> failed_attempts;

  static TestOutcome passed() { return {OutcomeKind::Passed, {}, {}}; }
  static TestOutcome failed() { return {OutcomeKind::Failed, {}, {}}; }
  static TestOutcome failed_with(std::string text) {
    return {OutcomeKind::FailedWithMessage, std::move(text), {}};
  }
  static TestOutcome ignored() { return {OutcomeKind::Ignored, {}, {}}; }
  static TestOutcome skipped(std::string reason) {
    return {OutcomeKind::Ignored, std::move(reason), {}};
  }
  static TestOutcome time_limit_exceeded() { return {OutcomeKind::TimeLimitExceeded, {}, {}}; }

  // Failed, FailedWithMessage and TimeLimitExceeded count as failures and trigger fail fast.
  bool is_failure() const {
    return kind == OutcomeKind::Failed || kind == OutcomeKind::FailedWithMessage ||
           kind == OutcomeKind::TimeLimitExceeded;
  }

  // An Ignored outcome's reason: the one the test gave when it skipped, else `marked` (its
  // marker's, if any). Views this outcome or `marked`'s text.
  std::optional<std::string_view> ignore_reason(std::optional<std::string_view> marked) const {
    if (kind == OutcomeKind::Ignored && !message.empty()) {
      return std::string_view(message);
    }
    return marked;
  }

  // How often the test ran: 1 unless it was run again.
  std::size_t attempts() const { return failed_attempts.size() + 1; }
  // Passed on a retry after failing.
  bool is_flaky() const { return kind == OutcomeKind::Passed && !failed_attempts.empty(); }

  friend bool operator==(const TestOutcome&, const TestOutcome&) = default;
};

}  // namespace runner
