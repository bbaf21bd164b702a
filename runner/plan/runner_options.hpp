#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/core/test_tags.hpp"
#include "runner/core/timing_settings.hpp"

namespace runner {

enum class ReportFormat { Pretty, Terse, Json, Junit };
enum class ColorMode { Auto, Always, Never };
enum class IgnoredMode { Normal, Include, Only };

// Which entries of the catalogue a run or a listing takes, as the command line (and TEST_TAGS)
// say: what only the parser knows, kept whole in the run plan.
struct TestSelection {
  std::vector<std::string> filters;
  bool exact = false;
  std::vector<std::string> skip;
  IgnoredMode ignored_mode = IgnoredMode::Normal;
  bool exclude_expected_aborts = false;
  bool run_benchmarks = false;
  // TEST_TAGS: only the tests whose tags it matches, after the filters (with_tag_selection).
  std::optional<TagExpression> tags;

  friend bool operator==(const TestSelection&, const TestSelection&) = default;
};

// Everything the command line and environment tell the runner: the selection and the options
// the run plan settles its settings from. Built once by parse_command_line, read-only
// afterwards.
struct RunnerOptions : TestSelection {
  bool list = false;
  bool force_run_in_process = false;
  bool tests_enabled = true;
  std::optional<std::filesystem::path> logfile;
  bool no_capture = false;
  ColorMode color = ColorMode::Auto;
  ReportFormat format = ReportFormat::Pretty;
  bool shuffle = false;
  // A seed set here is used by choose_shuffle_seed even while `shuffle` is false.
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<std::size_t> test_threads;
  std::optional<TimingSettings> timing;
  bool fail_fast = false;
  bool show_output = false;

  // Compares member by member, so a new field takes part without an edit here.
  friend bool operator==(const RunnerOptions&, const RunnerOptions&) = default;
};

}  // namespace runner
