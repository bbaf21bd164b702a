#include "runner/cli/shuffle.hpp"

#include <cstddef>
#include <utility>

#include "runner/cli/siphash.hpp"

namespace runner {

void shuffle_selection(std::uint64_t seed, std::span<SelectedTest> tests) {
  const std::size_t n = tests.size();
  if (n < 2) {
    // One test has one order and an empty selection draws nothing; skipping the names hash
    // changes no result.
    return;
  }
  SipHasher13 names;
  names.write_u64(n);
  for (const SelectedTest& test : tests) {
    names.write_u64(2);
    names.write(test.descriptor.name);
    names.write(std::string_view("\xff", 1));
    names.write_u64(0);
  }
  const std::uint64_t names_hash = names.finish();

  std::uint64_t state = seed;
  for (std::size_t i = 0; i < n; ++i) {
    SipHasher13 draw;
    draw.write_u64(state);
    draw.write_u64(names_hash);
    state = draw.finish();
    const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    if (j != i) {
      std::swap(tests[i], tests[j]);
    }
  }
}

}  // namespace runner
