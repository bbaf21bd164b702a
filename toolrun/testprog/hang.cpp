// Never ends on its own (and never reads its input): the subject of the time-limit test.
#include <chrono>
#include <thread>

int main() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}
