/*
 * Turns a finished test into one line of text, outcome first, then the name and any time, and
 * writes it to a file opened through create. The scheduler appends only after a test's last
 * attempt, so a retried test leaves a single line.
 */
#include "runner/exec/result_log.hpp"

#include "runner/core/duration_text.hpp"

namespace runner {

std::string result_log_line(const FinishedTest& test) {
  std::string line;
  switch (test.outcome.kind) {
    case OutcomeKind::Passed:
      line = "ok";
      break;
    case OutcomeKind::Failed:
      line = "failed";
      break;
    case OutcomeKind::FailedWithMessage:
      line = "failed: " + test.outcome.message;
      break;
    case OutcomeKind::Ignored:
      if (const auto reason = test.outcome.ignore_reason(test.descriptor.ignore_message)) {
        line = "ignored: " + std::string(*reason);
      } else {
        line = "ignored";
      }
      break;
    case OutcomeKind::TimeLimitExceeded:
      line = "failed (time limit exceeded)";
      break;
  }
  line += ' ';
  line += test.descriptor.name;
  // Without a measured time, as when timing is off, the line ends at the name.
  if (test.exec_time) {
    line += " <" + seconds_with_millis(*test.exec_time) + "s>";
  }
  line += '\n';
  return line;
}

std::variant<ResultLog, std::error_code> ResultLog::create(const std::filesystem::path& path) {
  auto created = platform::OutputFile::create(path);
  if (const auto* error = std::get_if<std::error_code>(&created)) {
    return *error;
  }
  return ResultLog(std::move(std::get<platform::OutputFile>(created)));
}

std::error_code ResultLog::append(const FinishedTest& test) {
  // A write error goes back to the caller; the scheduler ends the run on it.
  return m_file.write(result_log_line(test));
}

}  // namespace runner
