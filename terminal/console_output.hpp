#pragma once

#include <string_view>
#include <system_error>

namespace terminal {

// Standard terminal colour indices the console reports use.
inline constexpr int colour_red = 1;
inline constexpr int colour_green = 2;
inline constexpr int colour_yellow = 3;

// Where a console report's text goes: plain text, and colour requests between words. The
// product's implementation wraps standard output (terminal description or Windows console);
// tests record into a string.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;

  // Writes all of `text` and flushes.
  [[nodiscard]] virtual std::error_code write(std::string_view text) = 0;
  // Sets the foreground colour (0-15); a request that cannot be carried out is not an error.
  [[nodiscard]] virtual std::error_code set_foreground(int colour) = 0;
  // Returns to the console's default colours.
  [[nodiscard]] virtual std::error_code reset() = 0;
};

}  // namespace terminal
