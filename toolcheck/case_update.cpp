/*
 * Compares a tool's output with the expected lines of a case file, and rewrites those lines when
 * they no longer hold. expected_patterns turns lines into patterns for match_block and for
 * new_block, which uses them to decide which old lines may stay. updated_case_text parses the text
 * again, finds the step and puts new lines in place of the old, without touching a file;
 * update_case_step reads and writes around it under a lock. written_line and pattern_of must
 * agree, so that what an update writes matches the same output on the next run.
 */
#include "toolcheck/case_update.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/fs.hpp"
#include "platform/os_error.hpp"
#include "platform/os_string.hpp"
#include "toolcheck/golden_compare.hpp"
#include "toolcheck/line_ends.hpp"

namespace toolcheck {
namespace {

// The text must end with the suffix: on a shorter one the subtraction would wrap round.
std::string_view without_suffix(std::string_view text, std::string_view suffix) {
  return text.substr(0, text.size() - suffix.size());
}

// One mark is taken off, from the end, so "a (re) (literal)" is the plain line "a (re)". A "
// (no-eol)" must be gone already.
LinePattern pattern_of(std::string_view text) {
  if (text == "...") {
    return any_lines();
  }
  if (text.ends_with(" (re)")) {
    return re(std::string(without_suffix(text, " (re)")));
  }
  if (text.ends_with(" (glob)")) {
    return glob(std::string(without_suffix(text, " (glob)")));
  }
  if (text.ends_with(" (esc)")) {
    std::string bytes = content_line_bytes(text);
    bytes.pop_back();
    return LinePattern(std::move(bytes));
  }
  if (text.ends_with(" (literal)")) {
    return LinePattern(std::string(without_suffix(text, " (literal)")));
  }
  return LinePattern(std::string(text));
}

// A mark counts alone or before a blank: "$" and "$ x" would be read as markers, "$x" would not.
bool is_marker_line(std::string_view line) {
  for (const std::string_view marker : {"$", "<", "!", ">"}) {
    if (line == marker || (line.starts_with(marker) && line.size() > 1 && line[1] == ' ')) {
      return true;
    }
  }
  return line.starts_with('%') || is_status_line(line);
}

// A line of the tool's output as an expected line reads it back: as it is, or in " (esc)" form,
// with the first byte escaped too when the line would otherwise read as a marker.
std::string written_line(std::string_view line, bool stdout_line, bool last_without_eol) {
  // Lines of stderr stand behind "! ", so they cannot be taken for markers.
  const bool marker = stdout_line && is_marker_line(line);
  bool escape = marker || line == "..." || line.ends_with(' ');
  for (const std::string_view suffix : {" (re)", " (glob)", " (esc)", " (no-eol)", " (literal)"}) {
    escape = escape || line.ends_with(suffix);
  }
  for (const char c : line) {
    escape = escape || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  }
  std::string out;
  if (!escape) {
    out = line;
  } else {
    const char* digits = "0123456789abcdef";
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      // Hex is used where the plain byte would be misread: "$ x" becomes "\x24 x (esc)", a last
      // blank \x20, and "..." three times \x2e.
      const bool hex = byte < 0x20 || byte == 0x7f || (i == 0 && marker) ||
                       (i + 1 == line.size() && byte == ' ') || line == "...";
      if (hex) {
        out.append("\\x").append(1, digits[byte >> 4]).append(1, digits[byte & 15]);
      } else if (byte == '\\') {
        out += "\\\\";
      } else {
        out += line[i];
      }
    }
    out += " (esc)";
  }
  if (last_without_eol) {
    out += " (no-eol)";
  }
  return out;
}

// The new block for one stream: the old line where it still matches the actual line at its place.
std::vector<std::string> new_block(const std::vector<BlockLine>& old, std::string_view actual,
                                   bool stdout_line) {
  const std::vector<std::string_view> lines = split_lines(actual, LineEnds::CrLfAsLf);
  const bool open_end = !actual.empty() && !actual.ends_with('\n');
  std::vector<std::string> block;
  // A "..." can stand for any number of lines, so with one in the block the old line i need not
  // belong to the actual line i, and all lines are written anew.
  bool positional = true;
  for (const BlockLine& line : old) {
    positional = positional && line.text != "...";
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool last_open = open_end && i + 1 == lines.size();
    if (positional && i < old.size()) {
      bool no_eol = false;
      const LinePatterns patterns = expected_patterns({old[i]}, no_eol);
      // With old lines "v\d+ (re)" and "a" and the output "v2\nb\n", the first stays as a pattern
      // and the second becomes "b". A line whose end changed is written anew even if its text
      // matches.
      if (patterns[0].matches(lines[i]) && no_eol == last_open) {
        block.push_back(old[i].text);
        continue;
      }
    }
    block.push_back(written_line(lines[i], stdout_line, last_open));
  }
  return block;
}

struct UpdateState {
  std::mutex lock;
  // The review files this process has written, which later updates start from.
  std::set<std::filesystem::path> reviewed;
};

UpdateState& update_state() {
  static UpdateState state;
  return state;
}

}  // namespace

LinePatterns expected_patterns(const std::vector<BlockLine>& lines, bool& no_eol) {
  LinePatterns patterns;
  no_eol = false;
  for (const BlockLine& line : lines) {
    std::string_view text = line.text;
    // Set again for each line, so the last one decides; an empty block leaves it false.
    no_eol = text.ends_with(" (no-eol)");
    if (no_eol) {
      text = without_suffix(text, " (no-eol)");
    }
    patterns.push_back(pattern_of(text));
  }
  return patterns;
}

std::optional<LineMismatch> match_block(std::string_view text,
                                        const std::vector<BlockLine>& lines) {
  bool no_eol = false;
  const LinePatterns patterns = expected_patterns(lines, no_eol);
  if (std::optional<LineMismatch> mismatch = match_lines(text, patterns)) {
    return mismatch;
  }
  const std::size_t count = split_lines(text, LineEnds::CrLfAsLf).size();
  const bool ends_open = !text.empty() && !text.ends_with('\n');
  // After a closing "..." either end is fine. Otherwise the output "a" without a line feed fails
  // against the expected "a", with 1 as the place.
  const bool free_end = !patterns.empty() && patterns.back().kind() == LinePattern::Kind::AnyLines;
  if (!free_end && ends_open != no_eol) {
    return LineMismatch{count, no_eol ? "expected no line feed after the last line, got one"
                                      : "expected a line feed after the last line, got none "
                                        "(\" (no-eol)\" says there is none)"};
  }
  return std::nullopt;
}

bool status_holds(const StatusExpectation& expected, const StepEnd& end) {
  switch (expected.kind) {
    case StatusExpectation::Kind::Code:
      return !end.signalled && !end.timed_out && end.status == expected.code;
    case StatusExpectation::Kind::Failed:
      return !end.signalled && !end.timed_out && end.status != 0;
    case StatusExpectation::Kind::Signal:
      return end.signalled;
    case StatusExpectation::Kind::TimeLimit:
      return end.timed_out;
  }
  return false;
}

std::optional<std::string> updated_case_text(std::string_view text, std::string_view name,
                                             std::size_t step, std::string_view out,
                                             std::string_view err, const StepEnd& end) {
  const std::vector<Case> cases = parse_case_file(text);
  const CaseStep* found = nullptr;
  for (const Case& one : cases) {
    // A second case of the same name is in error and so passed over, which leaves the first.
    if (one.name == name && !one.error && step < one.steps.size() &&
        one.steps[step].kind == CaseStep::Kind::Run) {
      found = &one.steps[step];
    }
  }
  if (found == nullptr) {
    return std::nullopt;
  }
  // The lines of the file with their line ends, so that all but the block stay byte for byte.
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end_of_line = text.find('\n', start);
    end_of_line = end_of_line == std::string_view::npos ? text.size() : end_of_line + 1;
    lines.push_back(text.substr(start, end_of_line - start));
    start = end_of_line;
  }
  std::uint32_t first_expected = found->end_line + 1;
  for (const std::vector<BlockLine>* block : {&found->out, &found->err}) {
    if (!block->empty()) {
      first_expected = std::min(first_expected, block->front().line);
    }
  }
  if (found->status.line != 0) {
    first_expected = std::min(first_expected, found->status.line);
  }
  const std::string_view eol = lines[found->line - 1].ends_with("\r\n") ? "\r\n" : "\n";
  std::string updated;
  for (std::uint32_t number = 1; number < first_expected; ++number) {
    updated += lines[number - 1];
  }
  if (!updated.ends_with('\n')) {
    updated += eol;
  }
  for (const std::string& line : new_block(found->out, out, true)) {
    updated.append("  ").append(line).append(eol);
  }
  for (const std::string& line : new_block(found->err, err, false)) {
    updated.append(line.empty() ? "  !" : "  ! ").append(line).append(eol);
  }
  // A status line that still holds stays as written, so [failed] is not narrowed to [3]. Otherwise
  // an exit with status 0 gets no line.
  if (found->status.line != 0 && status_holds(found->status, end)) {
    updated += lines[found->status.line - 1];
    if (!updated.ends_with('\n')) {
      updated += eol;
    }
  } else if (end.signalled) {
    updated.append("  [signal]").append(eol);
  } else if (end.timed_out) {
    updated.append("  [time-limit]").append(eol);
  } else if (end.status != 0) {
    updated.append("  [").append(std::to_string(end.status)).append("]").append(eol);
  }
  for (std::size_t number = found->end_line + 1; number <= lines.size(); ++number) {
    updated += lines[number - 1];
  }
  return updated;
}

std::optional<std::string> update_case_step(const std::filesystem::path& file,
                                            std::string_view name, std::size_t step,
                                            std::string_view out, std::string_view err,
                                            const StepEnd& end, bool review) {
  UpdateState& state = update_state();
  // Held over both the read and the write, so that of two updates in this process neither loses
  // the other's lines.
  const std::lock_guard<std::mutex> held(state.lock);
  const std::filesystem::path target = review ? review_path(file) : file;
  // In review the first update starts from the case file, even if a review file is left from an
  // earlier run; later ones start from the review file, so the changes add up.
  const std::filesystem::path& source = review && state.reviewed.count(target) ? target : file;
  const std::optional<std::string> text = read_regular_file(source);
  if (!text) {
    return "cannot read the case file " + platform::quoted_path(source) + " to update it";
  }
  const std::optional<std::string> updated = updated_case_text(*text, name, step, out, err, end);
  if (!updated) {
    return std::string("the case file no longer holds this step; not updated");
  }
  if (const std::error_code error = platform::write_file(target, *updated)) {
    return "cannot write " + platform::quoted_path(target) + ": " + platform::debug_string(error);
  }
  if (review) {
    state.reviewed.insert(target);
  }
  return std::nullopt;
}

}  // namespace toolcheck
