#include "platform/process_end.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/fs.hpp"
#include "platform/process_end_detail.hpp"

namespace platform {
namespace {

// The crash path's own table of what to release. A slot moves Free -> Filling -> Armed when an
// owner registers; the owner takes it back Armed -> Free, or the crash path claims it
// Armed -> Claimed and marks it Done once released. Whoever wins the Armed state owns the
// resource, so a process id is never signalled after its owner reaped it, and a path is never
// read after its owner freed it.
enum SlotState : int { Free, Filling, Armed, Claimed, Done };
enum class SlotKind { EndProcess, RemoveTree };

struct CrashSlot {
  std::atomic<int> state{Free};
  SlotKind kind = SlotKind::EndProcess;
  std::intptr_t process = -1;
  detail::NativeChar* path = nullptr;  // owned by the slot while Armed
};

// Far more than the workers ever hold at once (two or three per running test); when full, a
// resource is released on the orderly paths only.
constexpr std::size_t crash_slot_count = 512;
std::array<CrashSlot, crash_slot_count> crash_slots;

int claim_crash_slot(SlotKind kind, std::intptr_t process, detail::NativeChar* path) {
  for (std::size_t i = 0; i < crash_slots.size(); ++i) {
    int expected = Free;
    CrashSlot& slot = crash_slots[i];
    if (slot.state.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) {
      slot.kind = kind;
      slot.process = process;
      slot.path = path;
      slot.state.store(Armed, std::memory_order_release);
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Takes the slot back from the crash path; false when the crash path has it (it is then left
// Done for good, and the path it holds is never freed: the process is ending).
bool release_crash_slot(int index) {
  CrashSlot& slot = crash_slots[static_cast<std::size_t>(index)];
  for (;;) {
    int expected = Armed;
    if (slot.state.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) {
      std::unique_ptr<detail::NativeChar[]> owned(slot.path);
      slot.path = nullptr;
      slot.state.store(Free, std::memory_order_release);
      return true;
    }
    if (expected == Done) {
      return false;
    }
    std::this_thread::yield();
  }
}

struct Registry {
  std::mutex mutex;
  std::map<std::uint64_t, std::function<void()>> cleanups;
  std::uint64_t next_id = 1;
  bool closed = false;
};

// Never destroyed: owners on abandoned threads may still unregister while the process ends.
Registry& registry() {
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* instance = ::new (static_cast<void*>(storage)) Registry();
  return *instance;
}

void run_ignoring_errors(const std::function<void()>& cleanup) {
  try {
    cleanup();
  } catch (...) {
    // A cleanup that fails leaves its resource behind; the process is ending either way.
  }
}

}  // namespace

ExitCleanup::ExitCleanup(std::function<void()> cleanup) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (r.closed) {
    run_ignoring_errors(cleanup);
    return;
  }
  m_id = r.next_id++;
  r.cleanups.emplace(m_id, std::move(cleanup));
}

ExitCleanup ExitCleanup::ending_process(std::intptr_t process) {
  ExitCleanup cleanup([process] { detail::crash_end_process(process); });
  if (cleanup.m_id != 0) {
    cleanup.m_crash_slot = claim_crash_slot(SlotKind::EndProcess, process, nullptr);
  }
  return cleanup;
}

ExitCleanup ExitCleanup::removing_tree(const std::filesystem::path& path) {
  // Ignored: the process is ending and has nobody to tell.
  ExitCleanup cleanup([path] { static_cast<void>(remove_tree(path)); });
  if (cleanup.m_id != 0) {
    const auto& native = path.native();
    auto copy = std::make_unique<detail::NativeChar[]>(native.size() + 1);
    std::memcpy(copy.get(), native.c_str(), (native.size() + 1) * sizeof(detail::NativeChar));
    cleanup.m_crash_slot = claim_crash_slot(SlotKind::RemoveTree, -1, copy.get());
    if (cleanup.m_crash_slot >= 0) {
      static_cast<void>(copy.release());
    }
  }
  return cleanup;
}

ExitCleanup& ExitCleanup::operator=(ExitCleanup&& other) noexcept {
  if (this != &other) {
    drop();
    m_id = std::exchange(other.m_id, 0);
    m_crash_slot = std::exchange(other.m_crash_slot, -1);
  }
  return *this;
}

ExitCleanup::~ExitCleanup() { drop(); }

void ExitCleanup::drop() noexcept {
  if (m_crash_slot >= 0) {
    static_cast<void>(release_crash_slot(std::exchange(m_crash_slot, -1)));
  }
  if (m_id == 0) {
    return;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.cleanups.erase(std::exchange(m_id, 0));
}

void run_crash_cleanups() noexcept {
  // Processes first: a tool that still runs may hold files open in a tree.
  for (const SlotKind kind : {SlotKind::EndProcess, SlotKind::RemoveTree}) {
    for (CrashSlot& slot : crash_slots) {
      int expected = Armed;
      if (!slot.state.compare_exchange_strong(expected, Claimed, std::memory_order_acquire)) {
        continue;
      }
      if (slot.kind != kind) {
        slot.state.store(Armed, std::memory_order_release);
        continue;
      }
      if (kind == SlotKind::EndProcess) {
        detail::crash_end_process(slot.process);
      } else {
        detail::crash_remove_tree(slot.path);
      }
      slot.state.store(Done, std::memory_order_release);
    }
  }
}

void run_exit_cleanups() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.closed = true;
  for (auto it = r.cleanups.rbegin(); it != r.cleanups.rend(); ++it) {
    run_ignoring_errors(it->second);
  }
  r.cleanups.clear();
}

void end_process(int status) {
  run_exit_cleanups();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

void fail_fast() {
  run_crash_cleanups();
  detail::fail_fast_now();
}

}  // namespace platform
