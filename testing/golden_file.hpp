#pragma once

#include <filesystem>
#include <string_view>

namespace test_support {

// Expects `actual` to equal the whole golden file at `path`, byte for byte. With UPDATE_GOLDEN
// set in the environment the file is rewritten from `actual` instead; read the diff afterwards.
void expect_golden(const std::filesystem::path& path, std::string_view actual);

}  // namespace test_support
