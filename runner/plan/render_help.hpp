#pragma once

#include <span>
#include <string>
#include <string_view>

#include "runner/plan/option_spec.hpp"

namespace runner {

// The complete help text: usage line with `program`, one row per shown option of `options` in
// table order, then the fixed explanation. Ends with a line feed.
std::string render_help(std::string_view program, std::span<const OptionSpec> options);

}  // namespace runner
