/*
 * Compares text with a stored file, or overwrites that file when UPDATE_GOLDEN is set, in which
 * case nothing is compared.
 */
#include "testing/golden_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/env.hpp"
#include "testing/read_file.hpp"

namespace test_support {

void expect_golden(const std::filesystem::path& path, std::string_view actual) {
  if (platform::env_is_set("UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, read_file(path)) << "golden file " << path;
}

}  // namespace test_support
