/*
 * Gives TerminalError values their own std::error_category, so they travel as std::error_code
 * beside operating-system errors.
 */
#include "terminal/terminal_error.hpp"

#include <string>

namespace terminal {
namespace {

class TerminalErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "terminal"; }

  std::string message(int value) const override {
    switch (static_cast<TerminalError>(value)) {
      case TerminalError::UnexpandableCapability:
        return "invalid data: a terminal capability string cannot be expanded";
    }
    // Reached by a number with no enumerator, such as 2.
    return "invalid data";
  }
};

}  // namespace

const std::error_category& terminal_error_category() {
  // Categories compare by address, so all codes must share this one object.
  static const TerminalErrorCategory category;
  return category;
}

std::error_code make_error_code(TerminalError error) {
  return {static_cast<int>(error), terminal_error_category()};
}

}  // namespace terminal
