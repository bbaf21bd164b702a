#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "platform/fs.hpp"
#include "runner/core/finished_test.hpp"

namespace runner {

// The line the result log gets for one finished test, line feed included:
// "ok name", "failed: message name <0.512s>", ...
std::string result_log_line(const FinishedTest& test);

// The --logfile of a run: one line per finished test, each written through at once so a
// process that ends early keeps every line written. Owned by the coordinating thread only.
class ResultLog {
 public:
  // Creates the file, or empties it if it exists.
  static std::variant<ResultLog, std::error_code> create(const std::filesystem::path& path);

  [[nodiscard]] std::error_code append(const FinishedTest& test);

 private:
  explicit ResultLog(platform::OutputFile file) : m_file(std::move(file)) {}

  platform::OutputFile m_file;
};

}  // namespace runner
