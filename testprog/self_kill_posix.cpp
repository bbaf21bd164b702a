#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, not in <csignal>
#include <unistd.h>

#include <cstdlib>

#include "self_kill.hpp"

void kill_self() {
  (void)kill(getpid(), SIGKILL);
  // SIGKILL cannot be caught; should it somehow fail to arrive, still never return.
  std::_Exit(125);
}
