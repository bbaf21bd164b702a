/*
 * Refreshes or removes a marker file, with filesystem failures handed back as error codes.
 */
#include "platform/marker_file.hpp"

#include <variant>

#include "platform/fs.hpp"

namespace platform {

std::error_code touch_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    // A failed query also makes exists() return false; going on to create then could truncate a
    // file that is there.
    if (error) {
      return error;
    }
    auto created = OutputFile::create(path);
    if (const auto* failed = std::get_if<std::error_code>(&created)) {
      return *failed;
    }
    return std::get<OutputFile>(created).close();
  }
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), error);
  return error;
}

std::error_code remove_file(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  return error;
}

}  // namespace platform
