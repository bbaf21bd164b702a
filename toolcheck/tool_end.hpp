#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace toolcheck {

// How a tool run ended: the tool exited with a status, a signal killed it (POSIX), an exception
// ended it (Windows), its time limit passed, or the runner ended it (the TEST_TIMEOUT notice, a
// stop).
struct ToolEnd {
  enum class Kind { Exited, Signal, Exception, TimeLimit, Runner };
  Kind kind = Kind::Exited;
  // Exited: the exit status; Signal: the signal's number; Exception: its code (0xC0000005 ...);
  // else 0.
  std::uint32_t code = 0;
  // Signal: its name ("SIGSEGV"; static text), empty for one without a common name.
  std::string_view signal_name;
  // TimeLimit: the limit that passed.
  std::chrono::milliseconds limit{0};

  // True only for an exit with status `status`.
  bool exited_with(std::uint32_t status) const { return kind == Kind::Exited && code == status; }
  // The end as one phrase, as failure messages show it: "exited with status 3", "killed by
  // signal SIGSEGV (11)", "ended by exception 0xC0000005 (access violation)", "ended at its time
  // limit of 1.5 s", "ended by the runner (the TEST_TIMEOUT notice or a stop)".
  std::string description() const;

  friend bool operator==(const ToolEnd&, const ToolEnd&) = default;
};

// The common name of the Windows exception code `code` ("access violation"); empty for others.
std::string exception_name(std::uint32_t code);

// A time limit as failure messages show it: seconds, with up to three decimals ("1 s", "0.25 s").
std::string seconds_text(std::chrono::milliseconds limit);

}  // namespace toolcheck
