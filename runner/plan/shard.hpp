#pragma once

#include <cstddef>

namespace runner {

// One part of a run split across processes by a build system (TEST_TOTAL_SHARDS,
// TEST_SHARD_INDEX): of the selected entries, in catalogue order, this process runs those whose
// position modulo `total` is `index`, so every selected entry runs in exactly one shard.
struct Shard {
  std::size_t index = 0;
  std::size_t total = 1;

  bool keeps(std::size_t position) const { return position % total == index; }

  friend bool operator==(const Shard&, const Shard&) = default;
};

}  // namespace runner
