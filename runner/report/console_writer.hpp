#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runner/core/run_summary.hpp"
#include "runner/core/test_outcome.hpp"
#include "terminal/console_output.hpp"

namespace runner {

// `duration` in seconds with exactly `decimals` digits after the point, to the nearest unit of
// the last digit (a half rounds up): 12 ms with 3 decimals is "0.012", 523 ms with 2 is "0.52".
std::string fixed_seconds(std::chrono::nanoseconds duration, int decimals);

// What follows the result word of a test run more than once: " (flaky: failed 1 of 2
// attempts)" for a pass on a retry, " (failed 3 of 3 attempts)" for a failure, " (failed 1 of 2
// attempts)" for a skip on a retry; empty after a single attempt.
std::string attempts_note(const TestOutcome& outcome);

// What the pretty and terse console reports share: plain text and coloured words on one
// ConsoleOutput, the run header, the sections of captured output and the summary line.
class ConsoleWriter {
 public:
  ConsoleWriter(std::unique_ptr<terminal::ConsoleOutput> output, bool colour)
      : m_output(std::move(output)), m_colour(colour) {}

  bool colour() const { return m_colour; }

  [[nodiscard]] std::error_code plain(std::string_view text);
  // With colour off the word is written as plain text.
  [[nodiscard]] std::error_code coloured(std::string_view word, int colour);

  // "round K of N\n", before each round's header when the run repeats.
  [[nodiscard]] std::error_code round_header(std::size_t number, std::size_t rounds);
  // "\nrunning N test(s)[ (shuffle seed: S)]\n"
  [[nodiscard]] std::error_code run_header(std::size_t test_count,
                                           std::optional<std::uint64_t> shuffle_seed);
  // "test NAME has been running for over 60 seconds\n"
  [[nodiscard]] std::error_code long_running_notice(std::string_view name);
  // The section `title` over `tests`: the captured outputs in completion order (UTF-8
  // repaired), then the names sorted by bytes.
  [[nodiscard]] std::error_code section(std::string_view title,
                                        const std::vector<TestWithOutput>& tests);
  // "\ntest result: ok|FAILED. N passed; ...[; F flaky][; finished in S.SSs]\n\n"
  [[nodiscard]] std::error_code summary_line(const RunSummary& summary);
  // The listing's closing lines: an empty line when anything was listed, then the counts.
  [[nodiscard]] std::error_code listing_counts(std::size_t tests, std::size_t benchmarks);

 private:
  std::unique_ptr<terminal::ConsoleOutput> m_output;
  bool m_colour;
};

}  // namespace runner
