#pragma once

#include <cstddef>
#include <memory>

// The alternate signal stacks of signals_posix.cpp that thread_posix.cpp gives the threads it
// starts.
namespace platform::detail {

// Memory for an alternate signal stack, from a pool that every thread shares: a block freed at
// the top of a thread's heap would go back to the OS, and the next thread would fault it in
// again. Move-only; dropping it gives it back.
class AltStackBlock {
 public:
  // Takes a block from the pool, or makes one; an empty block when threads already come with a
  // stack of their own (see install_thread_alt_stack).
  static AltStackBlock take_for_new_thread();

  AltStackBlock() = default;
  AltStackBlock(AltStackBlock&&) noexcept = default;
  AltStackBlock& operator=(AltStackBlock&&) noexcept;
  AltStackBlock(const AltStackBlock&) = delete;
  AltStackBlock& operator=(const AltStackBlock&) = delete;
  // On the thread whose stack it is (a thread nobody joins drops its own state), the stack is
  // removed first, so the block never serves two threads.
  ~AltStackBlock();

  char* data() const { return m_memory.get(); }

 private:
  std::unique_ptr<char[]> m_memory;
};

// Makes `block` the calling thread's alternate signal stack for the rest of its life, so that
// its crash notes need none of their own: the thread never removes it, and the block must not
// be dropped before the thread has ended (or by the thread itself, which removes it first). Does
// nothing for an empty block, or when the thread has a stack already: a sanitizer's runtime
// gives each thread one as it starts and frees it as it ends.
void install_thread_alt_stack(const AltStackBlock& block) noexcept;

}  // namespace platform::detail
