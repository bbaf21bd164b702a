/*
 * Builds the pieces of text that console reports share: headers, sections of tests with their
 * output, the result line and the listing's totals. The writing methods send their text through
 * plain or coloured to one output, and return the first write error at once, leaving the rest
 * unwritten. fixed_seconds and attempts_note only build strings.
 */
#include "runner/report/console_writer.hpp"

#include <algorithm>

#include "platform/utf8.hpp"

namespace runner {
namespace {

// Any count but 1 takes the plural, so 0 gives "0 tests".
std::string counted(std::size_t count, std::string_view word) {
  std::string text = std::to_string(count) + " " + std::string(word);
  if (count != 1) {
    text += 's';
  }
  return text;
}

}  // namespace

// Rounds half up in whole numbers, with no floating point. For 1.995 s and two decimals, unit is
// 10,000,000 ns and scale is 100; adding half a unit and dividing gives 200 ticks, which prints as
// "2.00".
std::string fixed_seconds(std::chrono::nanoseconds duration, int decimals) {
  long long unit = 1'000'000'000;
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) {
    unit /= 10;
    scale *= 10;
  }
  const long long ticks = (duration.count() + unit / 2) / unit;
  std::string fraction = std::to_string(ticks % scale);
  // Restores the leading zeros that to_string drops: 1.05 s at two decimals leaves a fraction of
  // 5, which must print as "05".
  fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  std::string text = std::to_string(ticks / scale);
  if (decimals > 0) {
    text += '.' + fraction;
  }
  return text;
}

std::string attempts_note(const TestOutcome& outcome) {
  if (outcome.failed_attempts.empty()) {
    return {};
  }
  const std::string attempts = std::to_string(outcome.attempts());
  // The last attempt failed like those before it, so both numbers are the total. With two earlier
  // failures this gives "failed 3 of 3", where a final pass gives "flaky: failed 2 of 3".
  if (outcome.is_failure()) {
    return " (failed " + attempts + " of " + attempts + " attempts)";
  }
  // Skipped on a retry: the earlier attempts failed, and none passed.
  if (outcome.kind == OutcomeKind::Ignored) {
    return " (failed " + std::to_string(outcome.failed_attempts.size()) + " of " + attempts +
           " attempts)";
  }
  return " (flaky: failed " + std::to_string(outcome.failed_attempts.size()) + " of " + attempts +
         " attempts)";
}

std::error_code ConsoleWriter::plain(std::string_view text) { return m_output->write(text); }

std::error_code ConsoleWriter::coloured(std::string_view word, int colour) {
  if (m_colour) {
    if (std::error_code error = m_output->set_foreground(colour)) {
      return error;
    }
  }
  if (std::error_code error = m_output->write(word)) {
    return error;
  }
  if (m_colour) {
    // Reset right after the word, so that the text that follows has the terminal's normal colours.
    return m_output->reset();
  }
  return {};
}

std::error_code ConsoleWriter::round_header(std::size_t number, std::size_t rounds) {
  return plain("round " + std::to_string(number) + " of " + std::to_string(rounds) + "\n");
}

std::error_code ConsoleWriter::run_header(std::size_t test_count,
                                          std::optional<std::uint64_t> shuffle_seed) {
  std::string text =
      "\nrunning " + std::to_string(test_count) + (test_count == 1 ? " test" : " tests");
  if (shuffle_seed) {
    text += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
  }
  text += '\n';
  return plain(text);
}

std::error_code ConsoleWriter::long_running_notice(std::string_view name) {
  return plain("test " + std::string(name) + " has been running for over 60 seconds\n");
}

// Writes the title twice, first above the captured outputs and then above the list of names. The
// outputs keep the order of `tests` while the names are sorted, and a test without output appears
// just among the names.
std::error_code ConsoleWriter::section(std::string_view title,
                                       const std::vector<TestWithOutput>& tests) {
  std::string header = "\n";
  header.append(title).append(":\n");
  if (std::error_code error = plain(header)) {
    return error;
  }
  std::string gathered;
  for (const auto& [test, output] : tests) {
    if (!output.empty()) {
      gathered += "---- " + std::string(test.name) + " stdout ----\n";
      // A test can print any bytes, so its output is repaired before it joins the report's own
      // text.
      gathered += platform::repair_utf8(output);
      gathered += '\n';
    }
  }
  // Without this check, a section with no output at all would get a stray blank line between its
  // two headers.
  if (!gathered.empty()) {
    if (std::error_code error = plain("\n" + gathered)) {
      return error;
    }
  }
  if (std::error_code error = plain(header)) {
    return error;
  }
  // Sorted in a list of their own, because `tests` is const and its order is the one used for the
  // outputs.
  std::vector<std::string_view> names;
  names.reserve(tests.size());
  for (const auto& entry : tests) {
    names.push_back(entry.first.name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string_view name : names) {
    if (std::error_code error = plain("    " + std::string(name) + "\n")) {
      return error;
    }
  }
  return {};
}

std::error_code ConsoleWriter::summary_line(const RunSummary& summary) {
  if (std::error_code error = plain("\ntest result: ")) {
    return error;
  }
  // Failures alone decide the word: a run with ignored or flaky tests still says "ok".
  const bool ok = summary.failed == 0;
  if (std::error_code error =
          coloured(ok ? "ok" : "FAILED", ok ? terminal::colour_green : terminal::colour_red)) {
    return error;
  }
  std::string counts = ". " + std::to_string(summary.passed) + " passed; " +
                       std::to_string(summary.failed) + " failed; " +
                       std::to_string(summary.ignored) + " ignored; " +
                       std::to_string(summary.measured) + " measured; " +
                       std::to_string(summary.filtered_out) + " filtered out";
  // Added only when there are flaky tests, so other runs keep the shorter line.
  if (summary.flaky != 0) {
    counts += "; " + std::to_string(summary.flaky) + " flaky";
  }
  if (std::error_code error = plain(counts)) {
    return error;
  }
  // Without a measured time the line ends after the counts.
  if (summary.elapsed) {
    if (std::error_code error =
            plain("; finished in " + fixed_seconds(*summary.elapsed, 2) + "s")) {
      return error;
    }
  }
  return plain("\n\n");
}

std::error_code ConsoleWriter::listing_counts(std::size_t tests, std::size_t benchmarks) {
  // The blank line parts the totals from the names listed above them; with nothing listed, "0
  // tests, 0 benchmarks" stands alone.
  if (tests + benchmarks > 0) {
    if (std::error_code error = plain("\n")) {
      return error;
    }
  }
  return plain(counted(tests, "test") + ", " + counted(benchmarks, "benchmark") + "\n");
}

}  // namespace runner
