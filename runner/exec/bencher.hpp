#pragma once

#include <chrono>
#include <cstdint>

namespace runner {

// The benchmark timer handed to a benchmark body: iter() runs the measured code and adds the
// time it took. A benchmark that runs as a plain test gets a Bencher of one iteration.
class Bencher {
 public:
  explicit Bencher(std::uint64_t iterations = 1) : m_iterations(iterations) {}

  // Runs `body` once per iteration and adds the elapsed time of the whole loop.
  template <typename Body>
  void iter(Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < m_iterations; ++i) {
      body();
    }
    m_elapsed += std::chrono::steady_clock::now() - start;
    m_runs += m_iterations;
  }

  std::uint64_t iterations() const { return m_iterations; }
  // How many times iter() ran a body, summed over all calls.
  std::uint64_t runs() const { return m_runs; }
  std::chrono::nanoseconds elapsed() const { return m_elapsed; }

 private:
  std::uint64_t m_iterations;
  std::uint64_t m_runs = 0;
  std::chrono::nanoseconds m_elapsed{};
};

}  // namespace runner
