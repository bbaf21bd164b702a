/*
 * Keeps four process-wide values, each in a function-local static that its setter and getter
 * share. Setters overwrite the value in place and getters return a reference to it, with no lock,
 * so a set must come before the threads that read it start.
 */
#include "runner/exec/run_context.hpp"

#include <utility>

namespace runner {
namespace {

std::filesystem::path& stored_scratch_base() {
  // Built on the first call, so a getter used before any setter yields an empty path.
  static std::filesystem::path base;
  return base;
}

DriverFiles& stored_driver_files() {
  static DriverFiles files;
  return files;
}

ToolCheckSettings& stored_tool_check_settings() {
  static ToolCheckSettings settings;
  return settings;
}

GoldenSettings& stored_golden_settings() {
  static GoldenSettings settings;
  return settings;
}

}  // namespace

void set_scratch_base(std::filesystem::path base) { stored_scratch_base() = std::move(base); }

const std::filesystem::path& scratch_base() { return stored_scratch_base(); }

void set_driver_files(DriverFiles files) { stored_driver_files() = std::move(files); }

const DriverFiles& driver_files() { return stored_driver_files(); }

void set_tool_check_settings(ToolCheckSettings settings) {
  stored_tool_check_settings() = settings;
}

const ToolCheckSettings& tool_check_settings() { return stored_tool_check_settings(); }

void set_golden_settings(GoldenSettings settings) {
  stored_golden_settings() = std::move(settings);
}

const GoldenSettings& golden_settings() { return stored_golden_settings(); }

}  // namespace runner
