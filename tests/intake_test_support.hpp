#pragma once

// Helpers shared by the intake tests: scratch space that must exist, and whole-file reads.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <variant>

#include "platform/os_string.hpp"
#include "tests/scratch_dir.hpp"

namespace intake::test_support {

// A scratch directory for a test's own files; throws when none can be made.
inline ScratchDir make_scratch() {
  auto result = ScratchDir::create();
  if (auto* error = std::get_if<PathError>(&result)) {
    throw std::runtime_error(error->debug_string());
  }
  if (auto* error = std::get_if<std::error_code>(&result)) {
    throw std::system_error(*error, "current directory");
  }
  return std::move(std::get<ScratchDir>(result));
}

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A path as UTF-8 text, for environment values.
inline std::string utf8(const std::filesystem::path& path) { return platform::os_string_of(path); }

}  // namespace intake::test_support
