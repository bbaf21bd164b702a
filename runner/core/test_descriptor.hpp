#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runner/core/test_tags.hpp"

namespace runner {

// Selects the default time limits of a test.
enum class TestKind { Unit, Integration, Documentation, Unspecified };

// Whether a test must abort to pass; `message` is used only by ExpectedWithMessage, where the
// abort message must contain it.
struct AbortExpectation {
  enum class Kind { NotExpected, Expected, ExpectedWithMessage };
  Kind kind = Kind::NotExpected;
  std::string_view message;

  friend bool operator==(const AbortExpectation&, const AbortExpectation&) = default;
};

// One catalogue entry. Texts view static storage (the catalogue is built into the executable),
// so copies are cheap and nothing here is destroyed at exit under a still-running test.
struct TestDescriptor {
  std::string_view name;
  bool ignore = false;
  std::optional<std::string_view> ignore_message;
  std::string_view source_path;
  std::uint32_t start_line = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_col = 0;
  AbortExpectation expectation;
  bool fails_to_build = false;
  bool build_only = false;
  TestKind kind = TestKind::Unspecified;
  // Runs with no other test running beside it.
  bool serial = false;
  TestTags tags;

  friend bool operator==(const TestDescriptor&, const TestDescriptor&) = default;
};

}  // namespace runner
