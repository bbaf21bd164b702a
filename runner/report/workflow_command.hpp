#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace runner {

// A CI runner's workflow command on a line of its own, pointing at a place in the source:
// "::<kind> file=<file>,line=<line>,title=<title>::<message>\n". In the message '%', CR and LF
// become %25, %0D and %0A; the property values (file, title) also turn ':' and ',' into %3A and
// %2C, so neither the line nor the property list can be broken by the text. `kind` is "error"
// or "warning".
std::string workflow_command(std::string_view kind, std::string_view file, std::uint32_t line,
                             std::string_view title, std::string_view message);

}  // namespace runner
