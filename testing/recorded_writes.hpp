#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace test_support {

// A writer that keeps each write apart, so tests see what arrives in one call. Its writer() fits
// wherever a sink takes a std::function<std::error_code(std::string_view)> (the runner's
// ReportWriter is one).
struct RecordedWrites {
  std::vector<std::string> writes;

  std::function<std::error_code(std::string_view)> writer() {
    return [this](std::string_view text) {
      writes.emplace_back(text);
      return std::error_code{};
    };
  }

  std::string joined() const {
    std::string all;
    for (const std::string& piece : writes) {
      all += piece;
    }
    return all;
  }
};

}  // namespace test_support
