// Command lines from the fuzzer: the first byte picks one of a few fixed environments, the rest
// is the argument list, NUL-separated, program path first. Whatever the input, the parser must
// return one of its four outcomes, write the help only with HelpShown and in one piece, write to
// standard error only the deprecation warning of a successful parse, and never touch the
// process's own standard streams.
// Linux-only (clang and libFuzzer), so the file descriptor calls are made here directly.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runner/plan/parse_command_line.hpp"

namespace {

using Env = std::map<std::string, std::string, std::less<>>;

const std::vector<Env>& environments() {
  static const std::vector<Env> tables = {
      {},
      {{"TEST_ALLOW_UNSTABLE", ""}, {"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "42"}},
      {{"TEST_ALLOW_UNSTABLE", "1"},
       {"TEST_SHUFFLE_SEED", "nonsense"},
       {"TEST_TIME_UNIT", "10,20"},
       {"TEST_TIME_INTEGRATION", "20,10"},
       {"TEST_NOCAPTURE", "0"}},
      {{"TEST_ALLOW_UNSTABLE", "0"},
       {"TEST_SHUFFLE_SEED", "-1"},
       {"TEST_TIME_UNIT", "\xff"},
       {"TEST_TIME_DOCTEST", "18446744073709551616,1"},
       {"TEST_NOCAPTURE", "1"}},
  };
  return tables;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_parse_command_line: %s\n", what);
  std::abort();
}

// Points standard output and standard error at a scratch file for one call, and tells
// afterwards whether anything arrived there.
class StreamTrap {
 public:
  StreamTrap() : m_file(std::tmpfile()) {
    if (m_file == nullptr) {
      fail("no scratch file");
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    m_saved_out = dup(STDOUT_FILENO);
    m_saved_err = dup(STDERR_FILENO);
    dup2(fileno(m_file), STDOUT_FILENO);
    dup2(fileno(m_file), STDERR_FILENO);
  }

  StreamTrap(const StreamTrap&) = delete;
  StreamTrap& operator=(const StreamTrap&) = delete;

  ~StreamTrap() {
    restore();
    std::fclose(m_file);
  }

  bool caught_output() {
    restore();
    return lseek(fileno(m_file), 0, SEEK_END) != 0;
  }

 private:
  void restore() {
    if (m_saved_out < 0) {
      return;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    dup2(m_saved_out, STDOUT_FILENO);
    dup2(m_saved_err, STDERR_FILENO);
    close(m_saved_out);
    close(m_saved_err);
    m_saved_out = -1;
    m_saved_err = -1;
  }

  std::FILE* m_file;
  int m_saved_out = -1;
  int m_saved_err = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const Env& env = environments()[data[0] % environments().size()];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> args;
  if (!rest.empty()) {
    std::size_t start = 0;
    while (true) {
      const std::size_t end = rest.find('\0', start);
      args.emplace_back(rest.substr(start, end - start));
      if (end == std::string_view::npos) {
        break;
      }
      start = end + 1;
    }
  }

  const platform::EnvReader reader = [&env](std::string_view name) -> std::optional<std::string> {
    const auto found = env.find(name);
    if (found == env.end()) {
      return std::nullopt;
    }
    return found->second;
  };
  std::vector<std::string> out;
  std::vector<std::string> err;
  runner::ParseOutcome outcome{runner::HelpShown{}};
  {
    StreamTrap trap;
    outcome = runner::parse_command_line(
        args, reader, [&out](std::string_view text) { out.emplace_back(text); },
        [&err](std::string_view text) { err.emplace_back(text); });
    if (trap.caught_output()) {
      fail("the parser wrote to a standard stream of the process");
    }
  }

  if (outcome.valueless_by_exception()) {
    fail("no outcome");
  }
  if (std::holds_alternative<runner::HelpShown>(outcome)) {
    if (out.size() != 1 || out.front().empty() || !err.empty()) {
      fail("help is not exactly one write to the output writer");
    }
    return 0;
  }
  if (!out.empty()) {
    fail("output writer used without help");
  }
  if (const auto* error = std::get_if<runner::UsageError>(&outcome)) {
    if (error->message.empty() || !err.empty()) {
      fail("usage error without a message, or with a warning");
    }
  } else if (const auto* stop = std::get_if<runner::RunnerAbort>(&outcome)) {
    if (stop->message.empty() || !err.empty()) {
      fail("runner stop without a message, or with a warning");
    }
  } else if (err.size() > 1) {
    fail("more than one warning");
  }
  return 0;
}
