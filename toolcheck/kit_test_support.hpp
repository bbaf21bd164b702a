#pragma once

// For unit tests of code that makes scratch directories or reads the run's context: a unit test
// program is not a run, so they set up what the runner's entry would.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/run_context.hpp"
#include "runner/exec/test_abort.hpp"
#include "toolcheck/scratch_dir.hpp"

namespace toolcheck::test_support {

// The message `check` aborts the test with; "(passed)" when it does not abort.
inline std::string abort_message(const std::function<void()>& check) {
  try {
    check();
  } catch (const runner::TestAbort& abort) {
    return abort.message();
  }
  return "(passed)";
}

// Where a unit test's own scratch directories go: no plan settles a scratch base for it, so the
// system's temporary directory as the environment says now.
inline std::filesystem::path test_scratch_base() {
  return platform::system_temp_directory(platform::EnvSnapshot::take());
}

// The run's scratch base set to `base` while this lives, as the runner's entry sets it for a run;
// only while no test body runs on another thread.
class ScopedScratchBase {
 public:
  explicit ScopedScratchBase(const std::filesystem::path& base)
      : m_previous(runner::scratch_base()) {
    runner::set_scratch_base(base);
  }
  ScopedScratchBase(const ScopedScratchBase&) = delete;
  ScopedScratchBase& operator=(const ScopedScratchBase&) = delete;
  ~ScopedScratchBase() { runner::set_scratch_base(m_previous); }

 private:
  std::filesystem::path m_previous;
};

// The run's tool-check settings set to `settings` while this lives; likewise only while no test
// body runs on another thread.
class ScopedToolCheckSettings {
 public:
  explicit ScopedToolCheckSettings(runner::ToolCheckSettings settings)
      : m_previous(runner::tool_check_settings()) {
    runner::set_tool_check_settings(settings);
  }
  ScopedToolCheckSettings(const ScopedToolCheckSettings&) = delete;
  ScopedToolCheckSettings& operator=(const ScopedToolCheckSettings&) = delete;
  ~ScopedToolCheckSettings() { runner::set_tool_check_settings(m_previous); }

 private:
  runner::ToolCheckSettings m_previous;
};

// The run's golden settings set to `settings` while this lives; likewise.
class ScopedGoldenSettings {
 public:
  explicit ScopedGoldenSettings(runner::GoldenSettings settings)
      : m_previous(runner::golden_settings()) {
    runner::set_golden_settings(std::move(settings));
  }
  ScopedGoldenSettings(const ScopedGoldenSettings&) = delete;
  ScopedGoldenSettings& operator=(const ScopedGoldenSettings&) = delete;
  ~ScopedGoldenSettings() { runner::set_golden_settings(m_previous); }

 private:
  runner::GoldenSettings m_previous;
};

// A scratch directory for a test's own files; throws when none can be made.
inline ScratchDir make_scratch() {
  auto result = ScratchDir::create_in(test_scratch_base());
  if (auto* error = std::get_if<PathError>(&result)) {
    throw std::runtime_error(error->debug_string());
  }
  if (auto* error = std::get_if<std::error_code>(&result)) {
    throw std::system_error(*error, "current directory");
  }
  return std::move(std::get<ScratchDir>(result));
}

// A path as UTF-8 text, for environment values.
inline std::string utf8(const std::filesystem::path& path) { return platform::os_string_of(path); }

}  // namespace toolcheck::test_support
