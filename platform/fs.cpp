#include "platform/fs.hpp"

namespace platform {

std::error_code write_file(const std::filesystem::path& path, std::string_view bytes) {
  auto created = OutputFile::create(path);
  if (const auto* error = std::get_if<std::error_code>(&created)) {
    return *error;
  }
  OutputFile& file = std::get<OutputFile>(created);
  const std::error_code written = file.write(bytes);
  const std::error_code closed = file.close();
  return written ? written : closed;
}

}  // namespace platform
