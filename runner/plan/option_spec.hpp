#pragma once

#include <span>
#include <string_view>

namespace runner {

// One option of the runner's command line. At least one of the two names is non-empty; the
// short name is empty or one character, the long name empty or at least two characters.
struct OptionSpec {
  enum class Occurrence { Once, Many };

  std::string_view short_name;
  std::string_view long_name;
  // Shown after the names in the help when the option takes a value.
  std::string_view hint;
  // Free text; the help trims it, splits it at line feeds and rewraps each line.
  std::string_view description;
  // A value is always required when the option takes one.
  bool takes_value = false;
  Occurrence occurrence = Occurrence::Once;
  // Accepted on the command line but left out of the help (an older spelling).
  bool hidden = false;
};

// The runner's options, in help order; the hidden older spelling comes last.
std::span<const OptionSpec> runner_option_specs();

}  // namespace runner
