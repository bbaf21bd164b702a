#include "testing/golden_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/read_file.hpp"

namespace test_support {

void expect_golden(const std::filesystem::path& path, std::string_view actual) {
  if (std::getenv("UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  const std::optional<std::string> expected = read_file(path);
  ASSERT_TRUE(expected.has_value()) << "golden file " << path << " cannot be read";
  EXPECT_EQ(actual, *expected) << "golden file " << path;
}

}  // namespace test_support
