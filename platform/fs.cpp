/*
 * Builds one-call file and directory operations on OutputFile and std::filesystem, keeping no
 * state between calls. The writers open an OutputFile, return the error if the variant holds one,
 * and otherwise write and close before returning. Moving a directory tries a rename first and
 * needs remove_tree only when it has to copy.
 */
#include "platform/fs.hpp"

#include <variant>

namespace platform {

std::error_code write_file(const std::filesystem::path& path, std::string_view bytes) {
  auto created = OutputFile::create(path);
  if (const auto* error = std::get_if<std::error_code>(&created)) {
    return *error;
  }
  OutputFile& file = std::get<OutputFile>(created);
  const std::error_code written = file.write(bytes);
  // Closed even after a failed write; the write's error wins because it came first, and a close
  // error counts only when the write succeeded.
  const std::error_code closed = file.close();
  return written ? written : closed;
}

std::error_code touch_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    // A missing file leaves `error` clear; it is set only when the lookup itself failed, for
    // example on an unsearchable parent.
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

std::error_code append_file(const std::filesystem::path& path, std::string_view bytes) {
  auto opened = OutputFile::open_append(path);
  if (const auto* error = std::get_if<std::error_code>(&opened)) {
    return *error;
  }
  OutputFile& file = std::get<OutputFile>(opened);
  const std::error_code written = file.write(bytes);
  const std::error_code closed = file.close();
  return written ? written : closed;
}

std::error_code move_directory(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::create_directories(to.parent_path(), error);
  if (error) {
    return error;
  }
  // A rename onto an empty directory would succeed on POSIX and hide the clash.
  if (std::filesystem::exists(std::filesystem::symlink_status(to, error))) {
    return std::make_error_code(std::errc::file_exists);
  }
  std::filesystem::rename(from, to, error);
  // A successful rename returns here too, since a clear `error` also differs from
  // cross_device_link.
  if (error != std::errc::cross_device_link) {
    return error;
  }
  std::filesystem::copy(
      from, to,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
      error);
  if (error) {
    // Ignored: the half-made copy goes as far as it can; the original is still whole.
    static_cast<void>(remove_tree(to));
    return error;
  }
  // Reached only once the copy is complete, so a whole tree exists throughout.
  return remove_tree(from);
}

std::error_code remove_file(const std::filesystem::path& path) {
  std::error_code error;
  // For a missing path this returns false and leaves `error` clear.
  std::filesystem::remove(path, error);
  return error;
}

}  // namespace platform
