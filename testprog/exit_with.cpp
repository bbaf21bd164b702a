// Exits with the code given as its only argument, without touching standard input. With
// "segv" it makes an invalid memory access instead, with the system's default handling of it:
// SIGSEGV on POSIX, the access violation exception on Windows.
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace {

// Volatile, so the compiler cannot prove the fault and drop it.
int* volatile nowhere = nullptr;

// The fault itself, which the undefined-behaviour sanitizer would report and exit on instead.
[[gnu::no_sanitize("undefined")]] void access_nowhere() { *nowhere = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 99;
  }
  if (std::string_view(argv[1]) == "segv") {
    // The address sanitizer's handler would report the fault and exit instead.
    std::signal(SIGSEGV, SIG_DFL);
    access_nowhere();
    return 98;
  }
  return static_cast<int>(std::strtol(argv[1], nullptr, 10));
}
