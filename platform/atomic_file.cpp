#include "platform/atomic_file.hpp"

#include <atomic>
#include <string>
#include <utility>

#include "platform/process.hpp"

namespace platform {
namespace {

// Unique among the files this process writes (two reports may name the same directory) and
// among processes (the process id), and hidden from a plain directory listing.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path name = ".";
  name += path.filename();
  name += ".tmp-" + std::to_string(current_process_id()) + "-" + std::to_string(counter++);
  return path.parent_path() / name;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

std::variant<AtomicFile, std::error_code> AtomicFile::create(const std::filesystem::path& path) {
  std::filesystem::path temporary = temporary_beside(path);
  auto created = OutputFile::create(temporary);
  if (const auto* error = std::get_if<std::error_code>(&created)) {
    return *error;
  }
  return AtomicFile(path, std::move(temporary), std::move(std::get<OutputFile>(created)));
}

AtomicFile::AtomicFile(std::filesystem::path path, std::filesystem::path temporary, OutputFile file)
    : m_path(std::move(path)), m_temporary(std::move(temporary)), m_file(std::move(file)) {
  // An early end of the process (a stop of the runner, fail fast) skips destructors; the
  // cleanup still takes the half-written file away.
  m_cleanup = ExitCleanup([temporary = m_temporary] { remove_quietly(temporary); });
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_temporary(std::move(other.m_temporary)),
      m_file(std::exchange(other.m_file, std::nullopt)),
      m_cleanup(std::move(other.m_cleanup)) {}

AtomicFile::~AtomicFile() {
  m_cleanup = ExitCleanup();
  if (m_file) {
    discard();
  }
}

std::error_code AtomicFile::write(std::string_view bytes) {
  if (!m_file) {
    return std::make_error_code(std::errc::bad_file_descriptor);
  }
  return m_file->write(bytes);
}

std::error_code AtomicFile::commit() {
  if (!m_file) {
    return std::make_error_code(std::errc::bad_file_descriptor);
  }
  // Windows renames no file that is still open; closing first is also where a failed write on
  // a full disk or network file system shows up.
  std::error_code error = m_file->close();
  m_file.reset();
  if (!error) {
    error = replace_file(m_temporary, m_path);
  }
  if (error) {
    remove_quietly(m_temporary);
  }
  m_cleanup = ExitCleanup();
  return error;
}

void AtomicFile::discard() {
  static_cast<void>(m_file->close());  // the file is thrown away: a failed close changes nothing
  m_file.reset();
  remove_quietly(m_temporary);
}

}  // namespace platform
