#pragma once

#include <string>

namespace runner {

enum class OutcomeKind { Passed, Failed, FailedWithMessage, Ignored, TimeLimitExceeded };

// The classification of one test run; `message` is set only for FailedWithMessage.
struct TestOutcome {
  OutcomeKind kind = OutcomeKind::Passed;
  std::string message;

  static TestOutcome passed() { return {OutcomeKind::Passed, {}}; }
  static TestOutcome failed() { return {OutcomeKind::Failed, {}}; }
  static TestOutcome failed_with(std::string text) {
    return {OutcomeKind::FailedWithMessage, std::move(text)};
  }
  static TestOutcome ignored() { return {OutcomeKind::Ignored, {}}; }
  static TestOutcome time_limit_exceeded() { return {OutcomeKind::TimeLimitExceeded, {}}; }

  // Failed, FailedWithMessage and TimeLimitExceeded count as failures and trigger fail fast.
  bool is_failure() const {
    return kind == OutcomeKind::Failed || kind == OutcomeKind::FailedWithMessage ||
           kind == OutcomeKind::TimeLimitExceeded;
  }

  friend bool operator==(const TestOutcome&, const TestOutcome&) = default;
};

}  // namespace runner
