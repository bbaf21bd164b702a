/*
 * Builds the help text as a single string and prints nothing. render_help writes the usage line,
 * hands each option that is not hidden to option_row and appends two constant blocks. option_row
 * lays out names and hint up to a fixed column and places the rows from description_rows beside
 * them. Neither helper ends its result with a line feed; the caller adds the separators.
 */
#include "runner/plan/render_help.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace runner {

namespace {

// 24 columns on the left and 54 for the text make a full row 78 wide. Widths count bytes, so a
// multibyte character uses up more than one.
constexpr std::size_t description_column = 24;
constexpr std::size_t description_width = 54;

// How test sources mark their functions (runner/exec/test_markers.hpp).
constexpr std::string_view test_marker_lines =
    "    `RUNNER_TEST(name)` - A test to run. Its body takes no arguments.\n"
    "    `RUNNER_BENCH(name)` - A benchmark to run. Its body takes one argument, the\n"
    "                           benchmark timer `runner::Bencher&`.\n"
    "    `RUNNER_TEST(name, runner::should_abort)` - A test that passes only if its\n"
    "                                                code aborts, through a failed\n"
    "                                                check or an explicit abort;\n"
    "                                                `runner::should_abort(\"text\")`\n"
    "                                                also requires the text in the\n"
    "                                                abort message.\n"
    "    `RUNNER_TEST(name, runner::ignore)` - Applied to a test, makes the runner\n"
    "                                          skip it during normal runs;\n"
    "                                          `runner::ignore(\"reason\")` gives the\n"
    "                                          reason. Running with --ignored or\n"
    "                                          --include-ignored will run these\n"
    "                                          tests.\n";

// Ends with a heading and an empty line, so test_marker_lines has to follow directly.
constexpr std::string_view fixed_text =
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n";

// Unlike std::isspace, independent of the locale and defined for negative char values.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns a view into the caller's storage; text of nothing but spaces becomes empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_space(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Fills the words of each description line into rows of at most `description_width`
// characters; words of different lines never share a row, and empty lines give no row.
std::vector<std::string> description_rows(std::string_view description) {
  std::vector<std::string> rows;
  std::string_view rest = trim(description);
  while (true) {
    const std::size_t end = rest.find('\n');
    // On the last line `end` is npos, and substr then takes everything that is left.
    std::string_view line = rest.substr(0, end);
    std::string row;
    std::size_t pos = 0;
    while (pos < line.size()) {
      // Also skips the carriage return before a line feed, so it never becomes part of a word.
      while (pos < line.size() && is_space(line[pos])) {
        ++pos;
      }
      const std::size_t start = pos;
      while (pos < line.size() && !is_space(line[pos])) {
        ++pos;
      }
      // Only trailing space was left on this line, so there is no word to place.
      if (start == pos) {
        break;
      }
      const std::string_view word = line.substr(start, pos - start);
      // The 1 is the joining space: a row of 50 takes a word of 3 (54 in total) but not one of 4
      // (55).
      const std::size_t needed = row.empty() ? word.size() : row.size() + 1 + word.size();
      if (needed <= description_width) {
        if (!row.empty()) {
          row += ' ';
        }
        row += word;
      } else {
        // An empty row means that the word alone is too wide; pushing it would produce a blank
        // row.
        if (!row.empty()) {
          rows.push_back(std::move(row));
        }
        // A word over 54 is kept whole and fills a row by itself, because nothing more fits behind
        // it.
        row = std::string(word);
      }
    }
    if (!row.empty()) {
      rows.push_back(std::move(row));
    }
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + 1);
  }
  return rows;
}

// A missing short name is replaced by four spaces, so long names start at the same column. "
// -q, --quiet " is 16 characters and gets 8 spaces of padding.
std::string option_row(const OptionSpec& option) {
  std::string row = "    ";
  if (!option.short_name.empty()) {
    row += '-';
    row += option.short_name;
    row += option.long_name.empty() ? " " : ", ";
  } else {
    row += "    ";
  }
  if (!option.long_name.empty()) {
    row += "--";
    row += option.long_name;
    row += ' ';
  }
  if (option.takes_value) {
    row += option.hint;
  }
  // A left part of exactly 24 also breaks the line; only a shorter one is padded.
  if (row.size() < description_column) {
    row.append(description_column - row.size(), ' ');
  } else {
    row += '\n';
    row.append(description_column, ' ');
  }
  // The first description row continues the current line, and later rows need a line feed and the
  // indent. Without a description the padding stays as trailing spaces.
  bool first = true;
  for (const std::string& description_row : description_rows(option.description)) {
    if (!first) {
      row += '\n';
      row.append(description_column, ' ');
    }
    row += description_row;
    first = false;
  }
  return row;
}

}  // namespace

std::string render_help(std::string_view program, std::span<const OptionSpec> options) {
  std::string help = "Usage: ";
  help += program;
  help += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  bool first = true;
  for (const OptionSpec& option : options) {
    if (option.hidden) {
      continue;
    }
    if (!first) {
      help += '\n';
    }
    help += option_row(option);
    // Cleared only after a row is written, so hidden options leave no empty line, even at the
    // start of the table.
    first = false;
  }
  // One line feed ends the last row, and the other two leave two empty lines.
  help += "\n\n\n";
  help += fixed_text;
  help += test_marker_lines;
  return help;
}

}  // namespace runner
