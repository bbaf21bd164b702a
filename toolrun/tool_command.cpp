#include "toolrun/tool_command.hpp"

#include <exception>
#include <optional>
#include <thread>

#include "platform/child_environment.hpp"
#include "platform/os_string.hpp"
#include "platform/pipe.hpp"
#include "platform/process.hpp"

namespace toolrun {
namespace {

// Runs `body` and keeps whatever it throws for the owner to rethrow after joining, since no
// exception may leave a thread function.
template <typename Body>
void capture_failure(std::exception_ptr& failure, Body&& body) {
  try {
    body();
  } catch (...) {
    failure = std::current_exception();
  }
}

}  // namespace

ToolCommand::ToolCommand(std::filesystem::path program) : m_program(std::move(program)) {}

ToolCommand& ToolCommand::env(std::string name, std::string value) {
  std::erase_if(m_removals, [&](const std::string& removed) {
    return platform::environment_names_equal(removed, name);
  });
  for (auto& entry : m_overrides) {
    if (platform::environment_names_equal(entry.first, name)) {
      entry.second = std::move(value);
      return *this;
    }
  }
  m_overrides.emplace_back(std::move(name), std::move(value));
  return *this;
}

// Paths travel as their OS text (WTF-8 on Windows), which is lossless, so a path that is not valid
// Unicode still reaches the tool as it is.
ToolCommand& ToolCommand::env(std::string name, const std::filesystem::path& value) {
  return env(std::move(name), platform::os_string_of(value));
}

ToolCommand& ToolCommand::unset(std::string name) {
  std::erase_if(m_overrides, [&](const auto& entry) {
    return platform::environment_names_equal(entry.first, name);
  });
  for (const std::string& removed : m_removals) {
    if (platform::environment_names_equal(removed, name)) {
      return *this;
    }
  }
  m_removals.push_back(std::move(name));
  return *this;
}

ToolCommand& ToolCommand::args(std::initializer_list<std::string_view> arguments) {
  for (const std::string_view argument : arguments) {
    m_arguments.emplace_back(argument);
  }
  return *this;
}

ToolCommand& ToolCommand::arg(std::string argument) {
  m_arguments.push_back(std::move(argument));
  return *this;
}

ToolCommand& ToolCommand::arg(const std::filesystem::path& argument) {
  return arg(platform::os_string_of(argument));
}

ToolCommand& ToolCommand::input(std::string bytes) {
  m_input = std::move(bytes);
  return *this;
}

ToolCommand& ToolCommand::time_limit(std::chrono::milliseconds limit) {
  m_time_limit = limit;
  return *this;
}

std::variant<ToolOutput, std::error_code> ToolCommand::run() const {
  auto started = platform::ChildProcess::start({m_program, m_arguments, m_overrides, m_removals});
  if (auto* error = std::get_if<std::error_code>(&started)) {
    return *error;
  }
  platform::ChildProcess& child = std::get<platform::ChildProcess>(started);
  platform::UniqueHandle to_child = std::move(child.stdin_pipe());
  const platform::UniqueHandle from_stdout = std::move(child.stdout_pipe());
  const platform::UniqueHandle from_stderr = std::move(child.stderr_pipe());

  ToolOutput output;
  std::exception_ptr stdout_failure;
  std::exception_ptr stderr_failure;
  std::exception_ptr stdin_failure;
  std::variant<std::uint32_t, std::error_code> waited = std::uint32_t{0};
  {
    // A failed read leaves that stream empty rather than half-read.
    std::jthread stdout_drain([&] {
      capture_failure(stdout_failure, [&] {
        if (platform::read_all(from_stdout, output.stdout_bytes)) {
          output.stdout_bytes.clear();
        }
      });
    });
    std::jthread stderr_drain([&] {
      capture_failure(stderr_failure, [&] {
        if (platform::read_all(from_stderr, output.stderr_bytes)) {
          output.stderr_bytes.clear();
        }
      });
    });
    std::optional<std::jthread> feeder;
    // Declared after the drains and the feeder so that it is destroyed first: should anything
    // below throw, the child dies before they are joined, or they would wait for it forever.
    struct KillOnUnwind {
      platform::ChildProcess& child;
      ~KillOnUnwind() { child.terminate(); }
    } kill_on_unwind{child};

    if (m_input) {
      // The feeder runs while the child is awaited, so a time limit also ends a tool that never
      // reads its input. Its write errors (a tool that exits without reading) are ignored on
      // purpose.
      feeder.emplace([&] {
        capture_failure(stdin_failure, [&] {
          (void)platform::write_all(to_child, *m_input);
          to_child.reset();
        });
      });
    } else {
      // Without input the tool must see end-of-input at once, not wait on us.
      to_child.reset();
    }
    waited = child.wait(m_time_limit);
    if (std::holds_alternative<std::error_code>(waited)) {
      child.terminate();
    }
  }
  for (const std::exception_ptr& failure : {stdin_failure, stdout_failure, stderr_failure}) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
  if (auto* error = std::get_if<std::error_code>(&waited)) {
    return *error;
  }
  output.status = std::get<std::uint32_t>(waited);
  return output;
}

}  // namespace toolrun
