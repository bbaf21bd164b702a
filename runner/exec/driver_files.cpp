#include "runner/exec/driver_files.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "platform/crash_watch.hpp"
#include "platform/fs.hpp"
#include "platform/os_string.hpp"
#include "platform/std_streams.hpp"
#include "platform/stop_request_watch.hpp"
#include "runner/core/duration_text.hpp"
#include "runner/core/io_error.hpp"
#include "runner/exec/run_context.hpp"

namespace runner {
namespace {

// One lock for every write to the driver files: lines of two threads never interleave, the
// complaints below are made once, and two keeps of one test never pick the same name.
std::mutex& driver_files_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The paths already named on standard error, so a file that fails for every test is named once.
std::set<std::filesystem::path>& complained_about() {
  static std::set<std::filesystem::path> paths;
  return paths;
}

// Holding the lock: names `path`'s failure on standard error, the first time only.
void complain_once(std::string_view what, const std::filesystem::path& path,
                   const std::error_code& error) {
  if (!complained_about().insert(path).second) {
    return;
  }
  // Ignored: standard error is where a failure would be told, and the run goes on regardless.
  static_cast<void>(platform::write_stderr("warning: cannot write the " + std::string(what) + " " +
                                           platform::os_string_of(path) + ": " +
                                           describe_io_error(error) + "\n"));
}

void append_locked(std::string_view what, const std::optional<std::filesystem::path>& file,
                   std::string_view bytes) {
  if (!file) {
    return;
  }
  const std::lock_guard lock(driver_files_mutex());
  if (std::error_code error = platform::append_file(*file, bytes)) {
    complain_once(what, *file, error);
  }
}

std::string one_line(std::string_view text) {
  std::string line(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  return line;
}

bool is_device_name(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  std::transform(stem.begin(), stem.end(), stem.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
  if (std::find(plain.begin(), plain.end(), stem) != plain.end()) {
    return true;
  }
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

void append_warning(std::string_view lines) {
  append_locked("warnings file", driver_files().warnings_file, lines);
}

std::optional<std::string> time_limit_warning(const TestDescriptor& test,
                                              std::chrono::nanoseconds exec_time,
                                              const TimingSettings& timing) {
  const TimeLimits limits = limits_for(timing, test.kind);
  std::string_view which;
  std::chrono::nanoseconds limit{};
  if (reaches_critical(timing, test, exec_time)) {
    which = "critical";
    limit = limits.critical;
  } else if (reaches_warn(timing, test, exec_time)) {
    which = "warn";
    limit = limits.warn;
  } else {
    return std::nullopt;
  }
  return "warning: test " + std::string(test.name) + " took " + seconds_with_millis(exec_time) +
         " s, at or above its " + std::string(which) + " limit of " + seconds_with_millis(limit) +
         " s\n";
}

std::string long_running_warning(const TestDescriptor& test) {
  return "warning: test " + std::string(test.name) + " has been running for over 60 seconds\n";
}

void report_infrastructure_failure(std::string_view component, std::string_view description) {
  append_locked("infrastructure failure file", driver_files().infrastructure_failure_file,
                one_line(component) + "\n" + one_line(description) + "\n");
}

std::string safe_path_component(std::string_view name) {
  constexpr std::size_t max_size = 100;
  std::string safe;
  for (const char c : name.substr(0, max_size)) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
    safe += kept ? c : '_';
  }
  // A leading dot hides the directory (or makes "." and ".."); a trailing one Windows drops.
  if (safe.empty() || safe.front() == '.') {
    safe.insert(safe.begin(), '_');
  }
  if (safe.back() == '.') {
    safe.back() = '_';
  }
  if (is_device_name(safe)) {
    safe.insert(safe.begin(), '_');
  }
  return safe;
}

std::optional<std::filesystem::path> keep_in_undeclared_outputs(
    const std::filesystem::path& scratch, std::string_view test_name) {
  const std::optional<std::filesystem::path>& outputs = driver_files().undeclared_outputs_dir;
  // A check that a stop or crash cut short did not fail: its scratch goes with the cleanups.
  if (!outputs || platform::stop_has_begun() || platform::crash_in_progress()) {
    return std::nullopt;
  }
  std::string leaf = platform::os_string_of(scratch.filename());
  leaf.erase(0, leaf.find_first_not_of('.'));
  const std::filesystem::path dir = *outputs / safe_path_component(test_name);
  const std::string base = safe_path_component(leaf);
  const std::lock_guard lock(driver_files_mutex());
  // Bounded, though a clash needs an earlier attempt of the same test with the same scratch name.
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    std::filesystem::path target =
        dir / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
    const std::error_code error = platform::move_directory(scratch, target);
    if (!error) {
      return target;
    }
    if (error != std::errc::file_exists) {
      complain_once("undeclared outputs directory", *outputs, error);
      return std::nullopt;
    }
  }
  complain_once("undeclared outputs directory", *outputs,
                std::make_error_code(std::errc::file_exists));
  return std::nullopt;
}

}  // namespace runner
