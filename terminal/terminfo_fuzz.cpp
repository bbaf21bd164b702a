// Arbitrary bytes as a compiled terminal description. The reader must never look outside the
// buffer (the address sanitizer stops it); what it accepts is then used the way the colour output
// uses it, expanding its colour strings.
#include <cstdint>
#include <string_view>

#include "terminal/param_string.hpp"
#include "terminal/terminfo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto description = terminal::parse_terminfo(bytes);
  if (!description) {
    return 0;
  }
  const std::int32_t colours = description->number("colors").value_or(8);
  for (const std::string_view name : {"setaf", "setab", "bold", "sgr0", "op", "sgr"}) {
    if (const auto text = description->string(name)) {
      const terminal::ParamValue params[] = {colours - 1, 1, 0, 1, 0, 0, 0, 0, 1};
      (void)terminal::expand_param_string(*text, params);
    }
  }
  return 0;
}
