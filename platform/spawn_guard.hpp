#pragma once

namespace platform {

// Held by a thread from just before it starts a child process (or makes a scratch directory)
// until the child's ending_process (the tree's removing_tree) cleanup is registered, so the
// crash path can wait for the spawn instead of missing the child; held likewise while making
// things inside a scratch tree, so nothing appears there once its removal began. Made while a
// crash is handled or once the exit cleanups began, it blocks for good: no tool starts any more.
class SpawnGuard {
 public:
  SpawnGuard();
  SpawnGuard(const SpawnGuard&) = delete;
  SpawnGuard& operator=(const SpawnGuard&) = delete;
  ~SpawnGuard();
};

}  // namespace platform
