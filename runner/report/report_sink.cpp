/*
 * Passes a report's text to an atomic file until the first error, after which neither writer() nor
 * commit() touches the file.
 */
#include "runner/report/report_sink.hpp"

#include <utility>

namespace runner {

std::variant<std::unique_ptr<ReportSink>, std::error_code> ReportSink::create(
    const std::filesystem::path& path) {
  auto created = platform::AtomicFile::create(path);
  if (const auto* error = std::get_if<std::error_code>(&created)) {
    return *error;
  }
  // Not make_unique: the constructor is private.
  return std::unique_ptr<ReportSink>(
      new ReportSink(std::move(std::get<platform::AtomicFile>(created))));
}

ReportWriter ReportSink::writer() {
  // A write error is only returned here, not kept: the sink counts as failed once that error is
  // handed to fail().
  return [this](std::string_view text) { return m_failure ? m_failure : m_file.write(text); };
}

void ReportSink::commit() {
  if (!m_failure) {
    if (std::error_code error = m_file.commit()) {
      fail(error);
    }
  }
}

void ReportSink::fail(std::error_code error) {
  if (!m_failure) {
    m_failure = error;
    m_file.discard();
  }
}

}  // namespace runner
