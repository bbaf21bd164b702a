/*
 * Puts the end of a tool run into one phrase for failure messages. ToolEnd::description() chooses
 * the wording by kind and takes the details from exception_name() and seconds_text(), which depend
 * on their argument alone.
 */
#include "toolcheck/tool_end.hpp"

#include <array>
#include <cstdio>
#include <utility>

namespace toolcheck {

std::string exception_name(std::uint32_t code) {
  // The size must match the rows: a spare entry would hold code 0 and a null name, and looking up
  // 0 would then build a string from null.
  static constexpr std::array<std::pair<std::uint32_t, const char*>, 13> names = {{
      {0x80000003u, "breakpoint"},
      {0x80000004u, "single step"},
      {0xC0000005u, "access violation"},
      {0xC000001Du, "illegal instruction"},
      {0xC0000025u, "noncontinuable exception"},
      {0xC000008Cu, "array bounds exceeded"},
      {0xC0000094u, "integer division by zero"},
      {0xC0000095u, "integer overflow"},
      {0xC00000FDu, "stack overflow"},
      {0xC0000135u, "DLL not found"},
      {0xC000013Au, "Ctrl+C exit"},
      {0xC0000374u, "heap corruption"},
      {0xC0000409u, "stack buffer overrun"},
  }};
  for (const auto& [known, name] : names) {
    if (known == code) {
      return name;
    }
  }
  return {};
}

std::string seconds_text(std::chrono::milliseconds limit) {
  const auto count = limit.count();
  std::string text = std::to_string(count / 1000);
  if (const auto millis = count % 1000; millis != 0) {
    // Adding 1000 keeps the leading zeros: for 1050 ms, 50 becomes "1050", then "050", then "05",
    // which gives "1.05 s". The trimming loop stops because millis is not 0, so a nonzero digit
    // remains.
    std::string decimals = std::to_string(1000 + millis).substr(1);
    while (decimals.back() == '0') {
      decimals.pop_back();
    }
    text.append(".").append(decimals);
  }
  return text + " s";
}

std::string ToolEnd::description() const {
  switch (kind) {
    case Kind::Exited:
      return "exited with status " + std::to_string(code);
    case Kind::Signal:
      return "killed by signal " +
             (signal_name.empty() ? std::to_string(code)
                                  : std::string(signal_name) + " (" + std::to_string(code) + ")");
    case Kind::Exception: {
      // "0x", eight digits and the terminating null take 11 of the 16 characters.
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
      const std::string name = exception_name(code);
      return "ended by exception " + std::string(hex) + (name.empty() ? "" : " (" + name + ")");
    }
    case Kind::TimeLimit:
      return "ended at its time limit of " + seconds_text(limit);
    case Kind::Runner:
      return "ended by the runner (the TEST_TIMEOUT notice or a stop)";
  }
  return {};
}

}  // namespace toolcheck
