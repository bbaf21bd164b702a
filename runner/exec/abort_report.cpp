#include "runner/exec/abort_report.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace runner {

// Provisional until the execution layer owns abort reports: thread name and id are fixed.
void stop_runner(std::string_view message, std::source_location where) {
  std::string report = "\nthread 'main' (0) panicked at ";
  report += where.file_name();
  report += ':' + std::to_string(where.line()) + ':' + std::to_string(where.column()) + ":\n";
  report += message;
  report += '\n';
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  std::exit(101);
}

}  // namespace runner
