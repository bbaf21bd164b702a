#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// The file's bytes. A file that cannot be opened fails the running test (naming the path) and
// reads as empty, so a caller compares the text and needs no check of its own.
std::string read_file(const std::filesystem::path& path);

}  // namespace test_support
