#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolcheck/case_file.hpp"
#include "toolcheck/line_patterns.hpp"

namespace toolcheck {

// The expected lines of a block as patterns: a line "..." is any lines, one ending in " (re)" a
// regex, " (glob)" a glob, " (esc)" a literal with escapes (content_line_bytes), " (literal)"
// the literal before it; any other line is literal. `no_eol` is set when the last line ends in
// " (no-eol)": the text then ends without a line feed.
LinePatterns expected_patterns(const std::vector<BlockLine>& lines, bool& no_eol);

// Nothing when `text` matches the block, else why not.
std::optional<LineMismatch> match_block(std::string_view text, const std::vector<BlockLine>& lines);

// How a step's tool ended, as status lines tell ends apart; whether `end` satisfies `expected`.
struct StepEnd {
  std::uint32_t status = 0;
  bool signalled = false;
  bool timed_out = false;
};
bool status_holds(const StatusExpectation& expected, const StepEnd& end);

// `text`, a case file, with the expected lines of the run step `step` of the case `name`
// rewritten to what the tool gave: each old line that still matches the actual line at its
// place is kept as written, every other line is the actual one (in " (esc)" form when it has
// bytes a plain line cannot show, " (no-eol)" on a last line without a line feed); the exit
// status line is kept when it still holds. Nothing when the file no longer has that step.
std::optional<std::string> updated_case_text(std::string_view text, std::string_view name,
                                             std::size_t step, std::string_view out,
                                             std::string_view err, const StepEnd& end);

// Rewrites `file` as updated_case_text says, under a lock shared by every case of the process,
// so that cases of one file updated at once all land. With `review` the text goes to `file`.new
// instead (review_path), made from `file` the first time in the process and from itself after
// that, so every step updated in one run lands there. The error text when it cannot.
std::optional<std::string> update_case_step(const std::filesystem::path& file,
                                            std::string_view name, std::size_t step,
                                            std::string_view out, std::string_view err,
                                            const StepEnd& end, bool review = false);

}  // namespace toolcheck
