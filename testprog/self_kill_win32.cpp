#include <windows.h>

#include <cstdlib>

#include "self_kill.hpp"

namespace {

// STATUS_ACCESS_VIOLATION, what a crashed Windows program ends with.
constexpr UINT access_violation = 0xC0000005u;

}  // namespace

void kill_self() {
  (void)TerminateProcess(GetCurrentProcess(), access_violation);
  std::_Exit(125);
}
