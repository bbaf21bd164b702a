#pragma once

#include <cstddef>

namespace runner {

// The numbers of a listing: listed tests, listed benchmarks, listed entries still ignored.
struct ListingCounts {
  std::size_t tests = 0;
  std::size_t benchmarks = 0;
  std::size_t ignored = 0;

  friend bool operator==(const ListingCounts&, const ListingCounts&) = default;
};

}  // namespace runner
