// Starts and joins a thread with a 2 MiB stack for each of N items, K at a time: what a runner
// that gives every test its own thread cannot go below.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void* nothing(void*) { return nullptr; }

}  // namespace

int main(int argc, char** argv) {
  const long items = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  const long at_once = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 2 * 1024 * 1024);
  std::vector<pthread_t> threads(static_cast<std::size_t>(at_once));
  for (long done = 0; done < items;) {
    std::size_t started = 0;
    for (; started < threads.size() && done < items; ++started, ++done) {
      if (pthread_create(&threads[started], &attr, nothing, nullptr) != 0) {
        std::perror("pthread_create");
        return 1;
      }
    }
    for (std::size_t i = 0; i < started; ++i) {
      pthread_join(threads[i], nullptr);
    }
  }
  pthread_attr_destroy(&attr);
  return 0;
}
