/*
 * Turns a ProcessRequest into a running child and keeps one object responsible for it. The start
 * builds the environment, resolves the program and fixes relative paths before any pipe is made;
 * the platform's half then launches the process and `started` wraps it. Waiting reduces a detailed
 * ProcessEnd to its status number, and failures come back as error codes in the variant.
 */
#include "platform/process.hpp"

#include <utility>
#include <variant>

#include "platform/current_exe.hpp"
#include "platform/env.hpp"
#include "platform/program_search.hpp"

namespace platform {
namespace {

class ProcessCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "process"; }
  std::string message(int value) const override {
    switch (static_cast<ProcessErrc>(value)) {
      case ProcessErrc::ProgramNotFound:
        return "program not found";
      case ProcessErrc::UnsafeBatchArgument:
        return "an argument cannot be passed safely to a batch file";
    }
    return "process error";
  }
  // Lets a caller test for std::errc::no_such_file_or_directory and match this error as it would
  // the OS's own for a missing file.
  std::error_condition default_error_condition(int value) const noexcept override {
    if (value == static_cast<int>(ProcessErrc::ProgramNotFound)) {
      return std::errc::no_such_file_or_directory;
    }
    return {value, *this};
  }
};

#ifdef _WIN32
constexpr char path_separator = ';';
#else
constexpr char path_separator = ':';
#endif

}  // namespace

const std::error_category& process_category() {
  // One instance for the whole program, because error categories compare by address.
  static const ProcessCategory category;
  return category;
}

std::error_code make_error_code(ProcessErrc code) {
  return {static_cast<int>(code), process_category()};
}

bool is_exception_code(std::uint32_t code) {
  // The mask keeps the upper 16 bits: 0xC0000005 gives 0xC0000000 and counts, 0xC0010005 gives
  // 0xC0010000 and does not.
  return (code & 0xFFFF0000u) == 0xC0000000u || code == 0x80000003u || code == 0x80000004u;
}

// Passes on only `status`, so a child that exits with 1 and one ended by its time limit look the
// same here; wait_end tells them apart by `kind`.
std::variant<std::uint32_t, std::error_code> ChildProcess::wait(
    std::optional<std::chrono::milliseconds> limit) {
  auto ended = wait_end(limit);
  if (auto* error = std::get_if<std::error_code>(&ended)) {
    return *error;
  }
  return std::get<ProcessEnd>(ended).status;
}

std::variant<std::uint32_t, std::error_code> ChildProcess::communicate(
    const std::optional<std::string>& input, std::string& out, std::string& err,
    std::optional<std::chrono::milliseconds> limit) {
  auto ended = communicate_end(input, out, err, limit);
  if (auto* error = std::get_if<std::error_code>(&ended)) {
    return *error;
  }
  return std::get<ProcessEnd>(ended).status;
}

void ChildProcess::drop_exit_cleanup() {
  // Must be read before the next line replaces the cleanup, which then has no slot left to ask.
  // The OR keeps an earlier true if this runs again.
  m_ended_by_runner = m_ended_by_runner || m_exit_cleanup.ended_by_runner();
  m_exit_cleanup = ExitCleanup();
}

std::variant<ChildProcess, std::error_code> ChildProcess::start(const ProcessRequest& request) {
  const bool ignore_case = environment_names_equal("a", "A");
  EnvironmentEntries base = environment_entries();
  if (request.env_kept) {
    base = keep_environment_entries(std::move(base), *request.env_kept, ignore_case);
  }
  // Overrides follow the filter, so they get through even when `env_kept` does not list them; a
  // name both overridden and removed ends up absent.
  const EnvironmentEntries environment = remove_environment_entries(
      apply_environment_overrides(std::move(base), request.env_overrides, ignore_case),
      request.env_removals, ignore_case);

  // A program with a directory part is not searched for, so the directories (which cost a
  // look at our own executable and environment) are gathered only for a bare name.
  std::vector<std::filesystem::path> dirs;
  if (!request.program.has_parent_path()) {
    // Looks in the overrides, not in `environment`, so a PATH that is merely inherited does not
    // come ahead of our executable's directory.
    if (const std::string* path =
            find_environment_entry(request.env_overrides, "PATH", ignore_case)) {
      dirs = split_search_path(*path, path_separator);
    }
    if (const auto exe = current_exe()) {
      dirs.push_back(exe->parent_path());
    }
    for (auto& dir : system_search_dirs()) {
      dirs.push_back(std::move(dir));
    }
    if (const auto own_path = get_env("PATH")) {
      for (auto& dir : split_search_path(*own_path, path_separator)) {
        dirs.push_back(std::move(dir));
      }
    }
  }
  // The error_code overload reports a failed lookup as false instead of throwing, so a path that
  // cannot be examined counts as absent.
  const auto exists = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
  };
  const auto program = resolve_program(request.program, executable_suffix(), dirs, exists);
  if (!program) {
    return make_error_code(ProcessErrc::ProgramNotFound);
  }
  if (request.working_directory.empty()) {
    return spawn(*program, request.arguments, environment, {});
  }
  // Both taken from our directory now: the child resolves a relative program in its own, and
  // Windows wants a full path for the directory.
  std::error_code error;
  const std::filesystem::path directory =
      std::filesystem::absolute(request.working_directory, error);
  if (error) {
    return error;
  }
  // From /a, `bin/tool` becomes /a/bin/tool, even when the child starts in /b.
  const std::filesystem::path absolute_program = std::filesystem::absolute(*program, error);
  if (error) {
    return error;
  }
  return spawn(absolute_program, request.arguments, environment, directory);
}

ChildProcess ChildProcess::started(std::intptr_t process, StandardPipes pipes, UniqueHandle tree) {
  ChildProcess child;
  child.m_process = process;
  child.m_running = true;
  // The pid stays unreaped, the handle open, until the cleanup is dropped (release_process,
  // wait), so the cleanup always names this child.
  child.m_exit_cleanup = ExitCleanup::ending_process(process, tree.get());
  // Moved only after the cleanup above has read the handle's value from `tree`.
  child.m_tree = std::move(tree);
  child.m_stdin = std::move(pipes.input.write_end);
  child.m_stdout = std::move(pipes.output.read_end);
  child.m_stderr = std::move(pipes.error.read_end);
  // The child's ends close here as `pipes` goes, so our reads see end-of-file once the child
  // (and anything it passed them to) has finished.
  return child;
}

// Leaves `other` with process -1 and not running, so only one object answers for the child.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_process(std::exchange(other.m_process, -1)),
      m_running(std::exchange(other.m_running, false)),
      m_exit_cleanup(std::move(other.m_exit_cleanup)),
      m_ended_by_runner(other.m_ended_by_runner),
      m_tree(std::move(other.m_tree)),
      m_stdin(std::move(other.m_stdin)),
      m_stdout(std::move(other.m_stdout)),
      m_stderr(std::move(other.m_stderr)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Releases the child held so far, as the destructor would, before its fields are overwritten.
    // The self-check keeps a self-move from releasing its own child.
    release_process();
    m_process = std::exchange(other.m_process, -1);
    m_running = std::exchange(other.m_running, false);
    m_exit_cleanup = std::move(other.m_exit_cleanup);
    m_ended_by_runner = other.m_ended_by_runner;
    m_tree = std::move(other.m_tree);
    m_stdin = std::move(other.m_stdin);
    m_stdout = std::move(other.m_stdout);
    m_stderr = std::move(other.m_stderr);
  }
  return *this;
}

ChildProcess::~ChildProcess() { release_process(); }

// Pipes come first, so a failure there returns before any process exists. They are handed over by
// value: ends that spawn_with does not move on close with its parameter.
std::variant<ChildProcess, std::error_code> ChildProcess::spawn(
    const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const EnvironmentEntries& environment, const std::filesystem::path& directory) {
  auto created = StandardPipes::create();
  if (auto* error = std::get_if<std::error_code>(&created)) {
    return *error;
  }
  return spawn_with(program, arguments, environment, directory,
                    std::move(std::get<StandardPipes>(created)));
}

}  // namespace platform
