// A misbehaving stand-in for vesk. It reaches the same verdicts as the real tool on the intake
// checks' command lines (a body after "--" is rejected with NEW-ALARM-INVALID, anything else is
// scheduled), but misbehaves around them in the way HOSTILE_TOOL names:
//
//   flood        writes HOSTILE_FLOOD_MIB mebibytes (default 200) to each output stream first
//   close_early  writes its verdict, closes both output streams, keeps running briefly
//   skip_stdin   exits at once without ever reading standard input
//   killed       writes a line to standard error, then dies abruptly (see kill_self)
//   held_file    starts a grandchild that keeps a file open in $HOME after this tool has exited
//   garbage      writes every byte value, invalid UTF-8 and terminal escapes to both streams
//                and exits 0 without a verdict, so every check fails and shows them
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "platform/args.hpp"
#include "platform/current_exe.hpp"
#include "platform/env.hpp"
#include "platform/os_string.hpp"
#include "platform/pipe.hpp"
#include "platform/process.hpp"
#include "platform/std_streams.hpp"
#include "self_kill.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int exit_invalid = 2;

struct Verdict {
  int status;
  std::string line;
};

Verdict vesk_verdict(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") {
      return {exit_invalid, "NEW-ALARM-INVALID: hostile tool rejects positional bodies\n"};
    }
  }
  return {0, "NEW-ALARM-SCHEDULED by the hostile tool\n"};
}

int report(const Verdict& verdict) {
  (void)platform::write_stderr(verdict.line);
  return verdict.status;
}

int flood(const Verdict& verdict) {
  const std::optional<std::string> size = platform::get_env("HOSTILE_FLOOD_MIB");
  const long mebibytes = size ? std::strtol(size->c_str(), nullptr, 10) : 200;
  const std::string out_piece(65536, 'o');
  const std::string err_piece(65536, 'e');
  for (long i = 0; i < mebibytes * 16; ++i) {
    if (platform::write_stdout(out_piece) || platform::write_stderr(err_piece)) {
      return 4;
    }
  }
  return report(verdict);
}

int close_early(const Verdict& verdict) {
  (void)platform::write_stderr(verdict.line);
  std::fclose(stdout);
  std::fclose(stderr);
  std::this_thread::sleep_for(300ms);
  return verdict.status;
}

std::string garbage() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) {
    bytes.push_back(static_cast<char>(value));
  }
  // Overlong, surrogate, out-of-range and truncated sequences, then escapes that would recolour,
  // retitle or clear a terminal, then text that closes a JSON string or an XML element early.
  bytes += "\n\xC0\xAF \xED\xA0\x80 \xF5\x80\x80\x80 \xE2\x82 \xFF\xFE";
  bytes +=
      "\x1b[31mred\x1b[0m \x1b]0;title\x07 \x1b[2J\x1b[H \x9b"
      "1m \r\b\f\v";
  bytes += "\"}]\\u0000 ]]> </failure></testsuite> &amp; <![CDATA[ x ]]>\n";
  return bytes;
}

// Grandchild side of held_file: keeps `path` open for a while after its parent has gone.
int hold_file(const fs::path& path) {
  std::ofstream file(path, std::ios::binary);
  file << "held" << std::flush;
  std::this_thread::sleep_for(1500ms);
  return 0;
}

int held_file(const Verdict& verdict) {
  const std::optional<std::string> home = platform::get_env("HOME");
  const std::optional<fs::path> self = platform::current_exe();
  if (!home || !self) {
    return 5;
  }
  const fs::path held = platform::path_from_os_string(*home) / "held.txt";
  platform::ProcessRequest request{*self, {"--hold-file", platform::os_string_of(held)}, {}};
  auto started = platform::ChildProcess::start(request);
  if (!std::holds_alternative<platform::ChildProcess>(started)) {
    return 6;
  }
  for (int tries = 0; tries < 500; ++tries) {
    std::error_code error;
    if (fs::file_size(held, error) > 0 && !error) {
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  const int status = report(verdict);
  // Ends without running destructors, so the grandchild is neither killed nor waited for.
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = platform::process_arguments(argc, argv);
  if (!std::holds_alternative<std::vector<std::string>>(parsed)) {
    return 99;
  }
  const std::vector<std::string> args = std::get<std::vector<std::string>>(parsed);
  if (args.size() == 3 && args[1] == "--hold-file") {
    return hold_file(platform::path_from_os_string(args[2]));
  }
  const Verdict verdict = vesk_verdict(args);
  const std::string mode = platform::get_env("HOSTILE_TOOL").value_or("");
  if (mode == "flood") {
    return flood(verdict);
  }
  if (mode == "close_early") {
    return close_early(verdict);
  }
  if (mode == "skip_stdin") {
    return report(verdict);
  }
  if (mode == "killed") {
    (void)platform::write_stderr("hostile tool: about to die\n");
    kill_self();
  }
  if (mode == "held_file") {
    return held_file(verdict);
  }
  if (mode == "garbage") {
    const std::string bytes = garbage();
    (void)platform::write_stdout(bytes);
    (void)platform::write_stderr(bytes);
    return 0;
  }
  (void)platform::write_stderr("hostile tool: set HOSTILE_TOOL\n");
  return 98;
}
