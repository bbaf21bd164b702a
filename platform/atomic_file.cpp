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

std::filesystem::path final_path_of(const std::filesystem::path& path) {
  const auto inspected = inspect_file_target(path);
  const auto* target = std::get_if<FileTarget>(&inspected);
  return target != nullptr ? target->final_path : path;
}

std::filesystem::path resolved_place(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) {
    return path.lexically_normal();
  }
  const std::filesystem::path directory =
      std::filesystem::weakly_canonical(absolute.parent_path(), error);
  if (error) {
    return absolute.lexically_normal();
  }
  return directory / absolute.filename();
}

// The directory, resolved, and the name in it: two spellings of one place compare equal.
std::filesystem::path::string_type place_of(const std::filesystem::path& path) {
  std::filesystem::path::string_type place = resolved_place(path).native();
#ifdef _WIN32
  // Windows file names ignore case; ASCII is what report paths hold in practice.
  for (auto& c : place) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
  }
#endif
  return place;
}

}  // namespace

bool names_same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::filesystem::path final_a = final_path_of(a);
  const std::filesystem::path final_b = final_path_of(b);
  std::error_code error;
  if (std::filesystem::equivalent(final_a, final_b, error) && !error) {
    return true;
  }
  return place_of(final_a) == place_of(final_b);
}

std::variant<AtomicFile, std::error_code> AtomicFile::create(const std::filesystem::path& path) {
  auto inspected = inspect_file_target(path);
  if (const auto* error = std::get_if<std::error_code>(&inspected)) {
    return *error;
  }
  const FileTarget& target = std::get<FileTarget>(inspected);
  if (target.kind == TargetKind::Directory) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  if (target.kind == TargetKind::InPlace) {
    // The path as given, not the final one: /dev/stdout names the stream, the link target only
    // one of its descriptors.
    auto opened = OutputFile::open_existing(path);
    if (const auto* error = std::get_if<std::error_code>(&opened)) {
      return *error;
    }
    return AtomicFile(path, target.final_path, {}, std::move(std::get<OutputFile>(opened)),
                      ExitCleanup());
  }
  std::error_code error;
  const std::filesystem::path temporary =
      std::filesystem::absolute(temporary_beside(target.final_path), error);
  if (error) {
    return error;
  }
  // Registered before the file exists, so there is no moment in which an exit, a stop or a
  // crash could leave it behind; the crash path removes it too. A stop's own cleanup leaves it,
  // so the runner can still finish and commit it; the exit that follows removes it otherwise.
  ExitCleanup cleanup = ExitCleanup::removing_unfinished_file(temporary);
  auto created = OutputFile::create(temporary);
  if (const auto* created_error = std::get_if<std::error_code>(&created)) {
    return *created_error;
  }
  return AtomicFile(path, target.final_path, temporary, std::move(std::get<OutputFile>(created)),
                    std::move(cleanup));
}

AtomicFile::AtomicFile(std::filesystem::path path, std::filesystem::path target,
                       std::filesystem::path temporary, OutputFile file, ExitCleanup cleanup)
    : m_path(std::move(path)),
      m_target(std::move(target)),
      m_temporary(std::move(temporary)),
      m_file(std::move(file)),
      m_cleanup(std::move(cleanup)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_target(std::move(other.m_target)),
      m_temporary(std::move(other.m_temporary)),
      m_file(std::exchange(other.m_file, std::nullopt)),
      m_buffer(std::move(other.m_buffer)),
      m_cleanup(std::move(other.m_cleanup)) {}

AtomicFile::~AtomicFile() {
  if (m_file) {
    discard();
  }
}

std::error_code AtomicFile::write(std::string_view bytes) {
  if (!m_file) {
    return std::make_error_code(std::errc::bad_file_descriptor);
  }
  // A target written in place gets the bytes as they come: its reader follows the run.
  if (m_temporary.empty()) {
    return m_file->write(bytes);
  }
  // Nobody reads the temporary file before the commit, so it is written in large pieces.
  m_buffer.append(bytes);
  return m_buffer.size() >= buffer_limit ? flush() : std::error_code{};
}

std::error_code AtomicFile::flush() {
  const std::error_code error = m_file->write(m_buffer);
  m_buffer.clear();
  return error;
}

std::error_code AtomicFile::commit() {
  if (!m_file) {
    return std::make_error_code(std::errc::bad_file_descriptor);
  }
  std::error_code error = flush();
  // Windows renames no file that is still open; closing first is also where a failed write on
  // a full disk or network file system shows up.
  if (std::error_code closed = m_file->close(); !error) {
    error = closed;
  }
  m_file.reset();
  if (!m_temporary.empty()) {
    if (!error) {
      error = replace_file(m_temporary, m_target);
    }
    if (error) {
      remove_quietly(m_temporary);
    }
  }
  // Only now: until the rename, an early end must still take the temporary file away.
  m_cleanup = ExitCleanup();
  return error;
}

void AtomicFile::discard() {
  m_buffer.clear();
  if (m_file) {
    static_cast<void>(m_file->close());  // the file is thrown away: a failed close changes nothing
    m_file.reset();
  }
  if (!m_temporary.empty()) {
    remove_quietly(m_temporary);
  }
  m_cleanup = ExitCleanup();
}

}  // namespace platform
