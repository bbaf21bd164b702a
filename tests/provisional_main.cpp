// Runs the three checks in a row until the runner takes over this executable.
#include <cstdio>
#include <string>

#include "runner/exec/test_abort.hpp"
#include "tests/new_alarm_intake.hpp"

int main() {
  struct Scenario {
    const char* name;
    void (*run)();
  };
  const Scenario scenarios[] = {
      {"message_file_body_accepted", intake::message_file_body_accepted},
      {"positional_mangled_body_rejected", intake::positional_mangled_body_rejected},
      {"stdin_body_accepted", intake::stdin_body_accepted},
  };
  // One failure is remembered and the remaining checks still run; the exit code is 101 if one or
  // more aborted, else 0.
  bool all_passed = true;
  for (const Scenario& scenario : scenarios) {
    // The line is printed in one piece after the check ends, so a process that dies midway leaves
    // no name behind.
    std::string line = std::string(scenario.name) + " ... ";
    try {
      scenario.run();
      line += "ok\n";
    } catch (const runner::TestAbort& abort) {
      all_passed = false;
      line += "FAILED: " + abort.message() + "\n";
    }
    std::fputs(line.c_str(), stdout);
  }
  return all_passed ? 0 : 101;
}
