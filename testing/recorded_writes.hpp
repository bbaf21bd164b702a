#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runner/core/reporter.hpp"

namespace test_support {

// A report sink that keeps each write apart, so tests see what arrives in one call.
struct RecordedWrites {
  std::vector<std::string> writes;

  runner::ReportWriter writer() {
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
