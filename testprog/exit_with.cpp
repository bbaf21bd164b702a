// Exits with the code given as its only argument, without touching standard input.
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    return 99;
  }
  return static_cast<int>(std::strtol(argv[1], nullptr, 10));
}
