/*
 * Reads a whole file in binary mode, so line endings arrive as stored; a failed open is recorded
 * without stopping the test.
 */
#include "testing/read_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace test_support {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test_support
