#include "toolcheck/scratch.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>

#include "platform/fs.hpp"
#include "platform/home_environment.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/driver_files.hpp"
#include "runner/exec/run_context.hpp"
#include "runner/exec/test_skip.hpp"
#include "runner/exec/thread_name.hpp"
#include "toolcheck/must_succeed.hpp"

namespace toolcheck {
namespace {

void create_directories(const std::filesystem::path& path, std::source_location where) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  must_succeed(error, where);
}

}  // namespace

std::optional<std::filesystem::path> keep_failed_scratch(ScratchDir& dir) {
  // A build system's outputs directory first: it keeps the tree with the test's results.
  if (std::optional<std::filesystem::path> moved =
          runner::keep_in_undeclared_outputs(dir.path(), runner::current_thread_name())) {
    dir.set_keep(true);
    return moved;
  }
  if (!runner::tool_check_settings().keep_failed_scratch) {
    return std::nullopt;
  }
  dir.set_keep(true);
  return dir.path();
}

namespace {

// The scratch directory, or the test's abort; a failure to make it is the infrastructure's, and
// a build system watching for that is told before the abort.
ScratchDir create_scratch_dir(std::source_location where) {
  ScratchDir::Created created = ScratchDir::create();
  std::visit(
      [](const auto& result) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(result)>, ScratchDir>) {
          runner::report_infrastructure_failure(
              "scratch directory",
              std::string(runner::current_thread_name()) + ": " + debug_rendering(result));
        }
      },
      created);
  return must_succeed(std::move(created), where);
}

}  // namespace

Scratch::Scratch(std::source_location where) : m_dir(create_scratch_dir(where)) {}

Scratch::~Scratch() {
  // A test that skips keeps nothing: it did not fail.
  if (path().empty() || std::uncaught_exceptions() <= m_uncaught_at_creation ||
      runner::skip_in_flight()) {
    return;
  }
  const std::optional<std::filesystem::path> kept = keep_failed_scratch(m_dir);
  // Only on request: a scratch kept in a build system's outputs changes no test output.
  if (kept && runner::tool_check_settings().keep_failed_scratch) {
    // Written to the test's own standard error, which the report shows with the failure; a
    // destructor may not throw, and a stream that fails only loses the note.
    std::cerr << "note: kept the scratch directory " << platform::os_string_of(*kept) << '\n';
  }
}

Scratch& Scratch::point_into(std::string name, const std::filesystem::path& relative,
                             std::source_location where) {
  const std::filesystem::path target = relative.empty() ? home() : home() / relative;
  create_directories(target, where);
  m_pointed.emplace_back(std::move(name), target);
  return *this;
}

std::filesystem::path Scratch::write_file(const std::filesystem::path& relative,
                                          std::string_view bytes,
                                          std::source_location where) const {
  const std::filesystem::path file = path() / relative;
  // The root exists: only a file further down needs its directories made (and a look).
  if (file.parent_path() != path()) {
    create_directories(file.parent_path(), where);
  }
  must_succeed(platform::write_file(file, bytes), where);
  return file;
}

std::string Scratch::read_file(const std::filesystem::path& relative,
                               std::source_location where) const {
  const std::filesystem::path file = path() / relative;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    abort_had_to_succeed(
        PathError{file, std::make_error_code(std::errc::no_such_file_or_directory), {}}
            .debug_string(),
        where);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path Scratch::make_dir(const std::filesystem::path& relative,
                                        std::source_location where) const {
  const std::filesystem::path dir = path() / relative;
  create_directories(dir, where);
  return dir;
}

std::vector<EnvChange> Scratch::home_environment() const {
  std::vector<EnvChange> changes;
  for (auto& [name, value] : platform::home_environment(home())) {
    changes.push_back({std::move(name), std::move(value)});
  }
  for (const auto& [name, target] : m_pointed) {
    changes.push_back({name, platform::os_string_of(target)});
  }
  return changes;
}

}  // namespace toolcheck
