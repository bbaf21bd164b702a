#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/atomic_file.hpp"
#include "runner/core/reporter.hpp"

namespace runner {

// The file a report is written to, appearing whole or not at all: the text goes to a temporary
// file beside `path`, and commit(), once the report has written its end, puts it in place of
// `path`. Dropped before that (a run stopped by an error), the file is not written and the
// temporary one is removed. A device or a FIFO is written as the report goes.
//
// A sink that failed stays failed: it is discarded at once, takes no more text, and failure()
// keeps the first error for the runner to name the path.
class ReportSink {
 public:
  // Fails with the OS error when the temporary file cannot be created. On the heap, since the
  // writer() handed to its report holds its address.
  static std::variant<std::unique_ptr<ReportSink>, std::error_code> create(
      const std::filesystem::path& path);

  // Where the report sends its text: into this sink, which must outlive the writer.
  ReportWriter writer();
  // Puts the file in place; a failure is kept as by fail().
  void commit();
  // Keeps `error` unless the sink failed already, and discards the file.
  void fail(std::error_code error);

  // The path as it was given.
  const std::filesystem::path& path() const { return m_file.path(); }
  // The first error of the report writing into the file or of the commit; empty while the file
  // is sound.
  std::error_code failure() const { return m_failure; }

 private:
  explicit ReportSink(platform::AtomicFile file) : m_file(std::move(file)) {}

  platform::AtomicFile m_file;
  std::error_code m_failure;
};

}  // namespace runner
