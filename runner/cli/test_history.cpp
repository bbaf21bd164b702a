/*
 * Keeps each test's last result and time in a text file and uses them to order or narrow the next
 * run. read_test_history loads the file through parse_test_history; order_by_history and
 * keep_failed then work on the selected tests. HistoryReporter wraps the run's report, replaces
 * entries as tests finish and writes the file at the end. Parsing is strict: one bad line refuses
 * the whole text, with a reason the caller can show.
 */
#include "runner/cli/test_history.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "platform/atomic_file.hpp"
#include "platform/os_string.hpp"
#include "runner/core/io_error.hpp"

namespace runner {
namespace {

constexpr std::string_view header = "test history 1";

}  // namespace

std::variant<TestHistory, std::string> parse_test_history(std::string_view text) {
  TestHistory history;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // The last line needs its newline too, so a file cut off in the middle of a name is refused
    // instead of giving a shortened name.
    if (end == std::string_view::npos) {
      return "line " + std::to_string(number + 1) + " has no end";
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++number;
    // The header alone is a valid history with no tests; only a text without any line counts as
    // empty.
    if (number == 1) {
      if (line != header) {
        return "it does not begin with `" + std::string(header) + "`";
      }
      continue;
    }
    const std::size_t first = line.find(' ');
    // In "failed 1500 a b" the spaces are at 6 and 11: the time is "1500" and the name, from 12
    // on, is "a b". With fewer than two spaces the time stays -1 and the line is refused below.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    const std::string_view result = line.substr(0, first);
    std::int64_t nanoseconds = -1;
    if (second != std::string_view::npos) {
      const std::string_view time = line.substr(first + 1, second - first - 1);
      const auto [at, error] = std::from_chars(time.data(), time.data() + time.size(), nanoseconds);
      // The number must fill its field: "12ms" parses as 12 but stops early, so it is reset to -1.
      // A value too large for 64 bits fails here as well.
      if (error != std::errc{} || at != time.data() + time.size()) {
        nanoseconds = -1;
      }
    }
    if ((result != "passed" && result != "failed") || nanoseconds < 0) {
      return "line " + std::to_string(number) + " is not `passed|failed <nanoseconds> <name>`";
    }
    // A name that occurs twice keeps its last line.
    history.tests.insert_or_assign(
        std::string(line.substr(second + 1)),
        TestHistory::Entry{result == "failed", std::chrono::nanoseconds(nanoseconds)});
  }
  if (number == 0) {
    return "it is empty";
  }
  return history;
}

std::string render_test_history(const TestHistory& history) {
  std::string text(header);
  text += '\n';
  // The map is sorted by name, so the same history always gives the same text.
  for (const auto& [name, entry] : history.tests) {
    text += entry.failed ? "failed " : "passed ";
    text += std::to_string(entry.time.count());
    text += ' ';
    text += name;
    text += '\n';
  }
  return text;
}

std::variant<std::optional<TestHistory>, std::string> read_test_history(
    const std::filesystem::path& path) {
  std::error_code error;
  // Only a clear "does not exist" means no history; a failed check goes on and is reported as
  // unreadable.
  if (!std::filesystem::exists(path, error) && !error) {
    return std::optional<TestHistory>{};
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Tests `in`, not `text`: an empty file sets the fail bit on `text`, yet it must reach the
  // parser to be reported as empty.
  if (!in || error) {
    return std::string("it cannot be read");
  }
  auto parsed = parse_test_history(text.str());
  if (auto* reason = std::get_if<std::string>(&parsed)) {
    return std::move(*reason);
  }
  return std::optional<TestHistory>(std::get<TestHistory>(std::move(parsed)));
}

void order_by_history(std::vector<SelectedTest>& tests, const TestHistory& history) {
  // 0: failed last time, 1: unknown, 2: passed; then the longer first.
  const auto rank = [&history](const SelectedTest& test) {
    const auto found = history.tests.find(test.descriptor.name);
    if (found == history.tests.end()) {
      // Unknown tests share one key, so the stable sort leaves them in their given order.
      return std::pair(1, std::chrono::nanoseconds(0));
    }
    // Negating the time puts the longer first: failures of 5 ns and 3 ns rank (0, -5) and (0, -3).
    return std::pair(found->second.failed ? 0 : 2, -found->second.time);
  };
  std::stable_sort(
      tests.begin(), tests.end(),
      [&rank](const SelectedTest& a, const SelectedTest& b) { return rank(a) < rank(b); });
}

bool keep_failed(std::vector<SelectedTest>& tests, const TestHistory& history) {
  const auto failed_before = [&history](const SelectedTest& test) {
    const auto found = history.tests.find(test.descriptor.name);
    return found != history.tests.end() && found->second.failed;
  };
  // Checked before anything is erased, so `tests` is untouched when this returns false; an empty
  // list also ends here.
  if (std::none_of(tests.begin(), tests.end(), failed_before)) {
    return false;
  }
  std::erase_if(tests, [&](const SelectedTest& test) { return !failed_before(test); });
  return true;
}

HistoryReporter::HistoryReporter(std::unique_ptr<Reporter> report, std::filesystem::path path,
                                 TestHistory history, std::function<void(std::string_view)> warn,
                                 std::function<std::chrono::steady_clock::time_point()> clock)
    : ForwardingReporter(std::move(report)),
      m_path(std::move(path)),
      m_history(std::move(history)),
      m_warn(std::move(warn)),
      m_stopwatch(std::move(clock)) {}

std::error_code HistoryReporter::test_started(const TestDescriptor& test) {
  m_stopwatch.start(test.name);
  return ForwardingReporter::test_started(test);
}

std::error_code HistoryReporter::test_finished(const TestDescriptor& test,
                                               const TestOutcome& outcome,
                                               std::optional<std::chrono::nanoseconds> exec_time,
                                               std::string_view output, const RunSummary& summary) {
  // The time comes from the stopwatch, not from `exec_time`, which is optional and only passed on.
  // An ignored test keeps its old entry.
  if (const auto time = m_stopwatch.stop(test.name); time && outcome.kind != OutcomeKind::Ignored) {
    m_history.tests.insert_or_assign(std::string(test.name),
                                     TestHistory::Entry{outcome.is_failure(), *time});
  }
  return ForwardingReporter::test_finished(test, outcome, exec_time, output, summary);
}

std::error_code HistoryReporter::run_finished(const RunSummary& summary) {
  // The wrapped report finishes first and its result is what is returned; trouble with the history
  // only warns.
  const std::error_code reported = ForwardingReporter::run_finished(summary);
  auto created = platform::AtomicFile::create(m_path);
  std::error_code error;
  if (auto* failed = std::get_if<std::error_code>(&created)) {
    error = *failed;
  } else {
    auto& file = std::get<platform::AtomicFile>(created);
    error = file.write(render_test_history(m_history));
    // Committing only after a complete write keeps a partial history from taking the old file's
    // place.
    if (!error) {
      error = file.commit();
    }
  }
  if (error) {
    m_warn("warning: cannot write the history file " + platform::os_string_of(m_path) + ": " +
           describe_io_error(error) + "\n");
  }
  return reported;
}

}  // namespace runner
