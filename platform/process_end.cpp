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
#include <shared_mutex>
#include <thread>
#include <utility>

#include "platform/crash_watch.hpp"
#include "platform/exit_cleanup.hpp"
#include "platform/fs.hpp"
#include "platform/process_end_detail.hpp"
#include "platform/signals_detail.hpp"
#include "platform/spawn_guard.hpp"
#include "platform/std_streams.hpp"
#include "platform/stop_request_watch.hpp"
#include "platform/tool_group.hpp"

namespace platform {

// The crash path's own table of what to release. A slot moves Free -> Filling -> Armed when an
// owner registers; the owner takes it back Armed -> Free, or the crash path claims it
// Armed -> Claimed and marks it Done once released. Whoever wins the Armed state owns the
// resource, so a process id is never signalled after its owner reaped it, and a path is never
// read after its owner freed it. An owner that removes its tree itself holds it Armed -> Owned
// meanwhile (release_tree), so the crash path does not remove the same tree beside it.
namespace {
enum SlotState : int { Free, Filling, Armed, Claimed, Done, Owned };
enum class SlotKind { EndProcess, RemoveTree };
}  // namespace

struct detail::CrashSlot {
  std::atomic<int> state{Free};
  SlotKind kind = SlotKind::EndProcess;
  // Left alone by a stop's cleanup (removing_unfinished_file).
  bool kept_at_stop = false;
  std::intptr_t process = -1;
  std::intptr_t tree = -1;
  // The ToolGroup of an EndProcess slot, 0 for none. Atomic so that ToolGroup::end_tools may
  // look at it before it claims the slot: a claim it does not need would hide the slot from a
  // crash pass meanwhile.
  std::atomic<std::uint64_t> group{0};
  // Set when ToolGroup::end_tools ends the slot's process (ExitCleanup::ended_by_runner).
  std::atomic<bool> ended_by_group{false};
  detail::NativeChar* path = nullptr;  // owned by the slot while Armed
};

namespace {

using detail::CrashSlot;

// The slots come in chunks, linked lock-free: a registration that finds every slot taken
// allocates a chunk (never in a signal handler: registrations are not made there) and appends it,
// so there is no ceiling; the crash path only follows the links.
constexpr std::size_t chunk_slots = 256;

struct SlotChunk {
  std::array<CrashSlot, chunk_slots> slots;
  std::atomic<SlotChunk*> next{nullptr};
};

// Never freed: the crash path may be walking it at any moment.
SlotChunk first_chunk;

// Spawns between their start and the registration of their process (SpawnGuard).
std::atomic<int> spawns_in_flight{0};

// Held shared by each spawn (SpawnGuard) and alone by ToolGroup::end_tools while it ends the
// processes that the runner adopted, so no tool of another test is taken for one before it is
// registered. Never destroyed: spawns on abandoned threads may still use it as the process ends.
std::shared_mutex& spawn_lock() {
  alignas(std::shared_mutex) static unsigned char storage[sizeof(std::shared_mutex)];
  static std::shared_mutex* instance = ::new (static_cast<void*>(storage)) std::shared_mutex();
  return *instance;
}

CrashSlot* claim_crash_slot(SlotKind kind, std::intptr_t process, detail::NativeChar* path,
                            std::intptr_t tree = -1, std::uint64_t group = 0,
                            bool kept_at_stop = false) {
  SlotChunk* chunk = &first_chunk;
  for (;;) {
    for (CrashSlot& slot : chunk->slots) {
      int expected = Free;
      if (slot.state.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) {
        slot.kind = kind;
        slot.kept_at_stop = kept_at_stop;
        slot.process = process;
        slot.tree = tree;
        slot.group.store(group, std::memory_order_relaxed);
        slot.ended_by_group.store(false, std::memory_order_relaxed);
        slot.path = path;
        // Sequentially consistent, for ToolGroup::end_tools racing with a start (ending_process).
        slot.state.store(Armed);
        return &slot;
      }
    }
    SlotChunk* next = chunk->next.load(std::memory_order_acquire);
    if (next == nullptr) {
      auto fresh = std::make_unique<SlotChunk>();
      if (chunk->next.compare_exchange_strong(next, fresh.get(), std::memory_order_acq_rel)) {
        next = fresh.release();
      }
      // Otherwise another registration appended one first; `next` now holds it.
    }
    chunk = next;
  }
}

// Calls `visit` on every slot of the table.
template <typename Visit>
void for_each_crash_slot(Visit visit) {
  for (SlotChunk* chunk = &first_chunk; chunk != nullptr;
       chunk = chunk->next.load(std::memory_order_acquire)) {
    for (CrashSlot& slot : chunk->slots) {
      visit(slot);
    }
  }
}

// Takes the slot back from the crash path; false when the crash path has it (it is then left
// Done for good, and the path it holds is never freed: the process is ending).
bool release_crash_slot(CrashSlot& slot) {
  for (;;) {
    int expected = Armed;
    if (slot.state.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) {
      std::unique_ptr<detail::NativeChar[]> owned(slot.path);
      slot.path = nullptr;
      slot.group.store(0, std::memory_order_relaxed);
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

// The group whose tools the calling thread's starts join (ToolGroupScope).
thread_local ToolGroup* current_tool_group = nullptr;

std::atomic<std::uint64_t> next_tool_group_id{1};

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

ExitCleanup ExitCleanup::ending_process(std::intptr_t process, std::intptr_t tree) {
  // Nothing that cannot name a started tool gets a slot: no pass ever signals it.
  if (!detail::may_name_a_tool(process)) {
    return {};
  }
  ExitCleanup cleanup([process] { detail::crash_end_process(process); });
  if (cleanup.m_id != 0) {
    ToolGroup* group = current_tool_group;
    cleanup.m_crash_slot = claim_crash_slot(SlotKind::EndProcess, process, nullptr, tree,
                                            group != nullptr ? group->m_id : 0);
    // The crash path may have made its pass already: the process must not outlive it.
    if (crash_in_progress()) {
      detail::crash_end_process(process);
    }
    // Either end_tools' pass sees the armed slot, or this sees the group ending: the slot's
    // state and m_ending are stored and then loaded crosswise, all sequentially consistent, so a
    // start racing with the end is never missed.
    if (group != nullptr && group->m_ending.load()) {
      cleanup.m_crash_slot->ended_by_group.store(true);
      detail::end_tool(process, tree);
      group->m_ended_a_tool.store(true);
    }
  }
  return cleanup;
}

ExitCleanup ExitCleanup::removing_tree(const std::filesystem::path& path) {
  return removing(path, false);
}

ExitCleanup ExitCleanup::removing_unfinished_file(const std::filesystem::path& path) {
  return removing(path, true);
}

ExitCleanup ExitCleanup::removing(const std::filesystem::path& path, bool kept_at_stop) {
  // Ignored: the process is ending and has nobody to tell.
  ExitCleanup cleanup([path] { static_cast<void>(remove_tree(path)); });
  if (cleanup.m_id != 0) {
    const auto& native = path.native();
    auto copy = std::make_unique<detail::NativeChar[]>(native.size() + 1);
    std::memcpy(copy.get(), native.c_str(), (native.size() + 1) * sizeof(detail::NativeChar));
    cleanup.m_crash_slot =
        claim_crash_slot(SlotKind::RemoveTree, -1, copy.release(), -1, 0, kept_at_stop);
    if (crash_in_progress()) {
      static_cast<void>(remove_tree(path));
    }
  }
  return cleanup;
}

ExitCleanup& ExitCleanup::operator=(ExitCleanup&& other) noexcept {
  if (this != &other) {
    drop();
    m_id = std::exchange(other.m_id, 0);
    m_crash_slot = std::exchange(other.m_crash_slot, nullptr);
  }
  return *this;
}

void ExitCleanup::release_tree(const std::function<void()>& remove) {
  CrashSlot* slot = std::exchange(m_crash_slot, nullptr);
  if (slot == nullptr) {
    remove();
    drop();
    return;
  }
  for (;;) {
    int expected = Armed;
    if (slot->state.compare_exchange_strong(expected, Owned, std::memory_order_acquire)) {
      break;
    }
    if (expected == Done) {
      // A crash or stop pass removed it: nothing is left to do.
      drop();
      return;
    }
    std::this_thread::yield();
  }
  remove();
  // Armed again and taken back by drop, which waits for a pass that took the slot over because
  // the removal took too long (the path it reads then stays valid for good).
  int expected = Owned;
  static_cast<void>(slot->state.compare_exchange_strong(expected, Armed));
  m_crash_slot = slot;
  drop();
}

ExitCleanup::~ExitCleanup() { drop(); }

bool ExitCleanup::ended_by_runner() const noexcept {
  if (m_crash_slot == nullptr) {
    return false;
  }
  const int state = m_crash_slot->state.load(std::memory_order_acquire);
  return m_crash_slot->ended_by_group.load() || state == Claimed || state == Done;
}

void ExitCleanup::drop() noexcept {
  if (m_crash_slot != nullptr) {
    static_cast<void>(release_crash_slot(*std::exchange(m_crash_slot, nullptr)));
  }
  if (m_id == 0) {
    return;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.cleanups.erase(std::exchange(m_id, 0));
}

namespace {

// Set as run_exit_cleanups begins: once the process is ending (a stop, a fail-fast or fatal end,
// an exit during the run), nothing starts any more. Abandoned tests may still run then, and the
// scratch trees they would make things in are being removed or gone.
std::atomic<bool> exit_cleanups_begun{false};

// SpawnGuards that found starts refused, each blocked for good since.
std::atomic<std::size_t> spawns_refused{0};

bool starts_refused() noexcept { return crash_in_progress() || exit_cleanups_begun.load(); }

}  // namespace

SpawnGuard::SpawnGuard() {
  // Once a crash is handled, or the process's exit cleanups began, no tool starts and nothing is
  // made in a scratch tree: the process may end between the start and the registration, and
  // nothing would end that tool; a tree being removed would get new entries, or come back.
  // Counted first and checked after, crosswise with the cleanups' flag and wait, all
  // sequentially consistent, so either they wait for this one or it sees them.
  for (bool counted = false;;) {
    spawns_in_flight.fetch_add(1);
    if (!starts_refused()) {
      break;
    }
    spawns_in_flight.fetch_sub(1);
    if (!std::exchange(counted, true)) {
      spawns_refused.fetch_add(1);
    }
    detail::park_while_ending();
  }
  spawn_lock().lock_shared();
}

SpawnGuard::~SpawnGuard() {
  spawn_lock().unlock_shared();
  spawns_in_flight.fetch_sub(1);
}

void detail::park_while_ending() noexcept {
  while (starts_refused()) {
    detail::sleep_for_crash();  // until the end, which follows the crash or the exit cleanups
  }
}

std::size_t detail::refused_spawn_count() noexcept { return spawns_refused.load(); }

std::atomic<void (*)() noexcept> detail::slot_claimed_hook{nullptr};

namespace {

// True when `pid` is the process of a live ending_process cleanup: a tool its owner still runs.
bool is_registered_tool(std::intptr_t pid) noexcept {
  bool found = false;
  for_each_crash_slot([pid, &found](CrashSlot& slot) {
    const int state = slot.state.load(std::memory_order_acquire);
    if ((state == Armed || state == Claimed) && slot.kind == SlotKind::EndProcess &&
        slot.process == pid) {
      found = true;
    }
  });
  return found;
}

}  // namespace

ToolGroup::ToolGroup() : m_id(next_tool_group_id.fetch_add(1)) {}

void ToolGroup::end_tools() noexcept {
  m_ending.store(true);
  // The tools ended here, so that what they leave is adopted before the orphans are looked for.
  std::array<std::intptr_t, 64> ended{};
  std::size_t ended_count = 0;
  for_each_crash_slot([this, &ended, &ended_count](CrashSlot& slot) {
    // The state first (see ending_process); Armed, its group is the one it was armed with.
    if (slot.state.load() != Armed || slot.group.load(std::memory_order_relaxed) != m_id) {
      return;
    }
    // Claimed, the slot is ours: its owner waits before it reaps the process, so the id still
    // names this tool. A slot Claimed by a crash pass or already Done is left to that pass.
    int expected = Armed;
    if (!slot.state.compare_exchange_strong(expected, Claimed, std::memory_order_acquire)) {
      return;
    }
    if (slot.kind == SlotKind::EndProcess && slot.group.load(std::memory_order_relaxed) == m_id) {
      slot.ended_by_group.store(true);
      detail::end_tool(slot.process, slot.tree);
      m_ended_a_tool.store(true);
      if (ended_count < ended.size()) {
        ended[ended_count++] = slot.process;
      }
    }
    slot.state.store(Armed, std::memory_order_release);
  });
  // What a tool left outside its group (a daemon) is the runner's child once the tool has ended
  // (Linux); it cannot be told apart by test, so every such orphan ends with this group's tools.
  detail::wait_children_ended(ended.data(), ended_count);
  const std::unique_lock no_spawn(spawn_lock());
  detail::end_children(&is_registered_tool);
}

std::vector<ToolGroup::RunningTool> ToolGroup::running_tools() const {
  std::lock_guard lock(m_mutex);
  std::vector<RunningTool> tools;
  for (const auto& [note, tool] : m_running) {
    tools.push_back(tool);
  }
  return tools;
}

RunningToolNote::RunningToolNote(std::string command_line, std::uint64_t pid)
    : m_group(current_tool_group) {
  if (m_group == nullptr) {
    return;
  }
  std::lock_guard lock(m_group->m_mutex);
  m_note = ++m_group->m_next_note;
  m_group->m_running.emplace(m_note, ToolGroup::RunningTool{std::move(command_line), pid,
                                                            std::chrono::steady_clock::now()});
}

RunningToolNote::~RunningToolNote() {
  if (m_group != nullptr) {
    std::lock_guard lock(m_group->m_mutex);
    m_group->m_running.erase(m_note);
  }
}

ToolGroupScope::ToolGroupScope(ToolGroup& group)
    : m_outer(std::exchange(current_tool_group, &group)) {}

ToolGroupScope::~ToolGroupScope() { current_tool_group = m_outer; }

namespace {

// Waits (a few seconds at most) for the trees that their owners are removing (Owned), then arms
// again those still being removed, for the caller to take: their owner may be cut short, or be
// the thread we interrupted; it finds its slot taken and waits for Done. True when it armed one.
bool wait_for_owned_trees() noexcept {
  bool owned = true;
  for (int waited = 0; owned && waited < 300 && detail::cleanup_wait_ms(10) > 0; ++waited) {
    owned = false;
    for_each_crash_slot([&owned](CrashSlot& slot) {
      owned = owned || slot.state.load(std::memory_order_acquire) == Owned;
    });
    if (owned) {
      detail::sleep_for_crash();
    }
  }
  bool armed = false;
  if (owned) {
    for_each_crash_slot([&armed](CrashSlot& slot) {
      int expected = Owned;
      armed = slot.state.compare_exchange_strong(expected, Armed) || armed;
    });
  }
  return armed;
}

// The pass of run_crash_cleanups; a stop's pass (`stopping`) leaves the slots kept at a stop.
void run_slot_cleanups(bool stopping) noexcept {
  // A spawn in flight registers its process soon, or ends it itself once it sees the crash
  // (ending_process): wait for those, within a bound, so no tool starts after the pass.
  for (int waited = 0;
       spawns_in_flight.load() > 0 && waited < 300 && detail::cleanup_wait_ms(10) > 0; ++waited) {
    detail::sleep_for_crash();
  }
  std::size_t trees_left = 0;
  const auto sweep = [&trees_left, stopping](SlotKind kind) {
    for_each_crash_slot([kind, &trees_left, stopping](CrashSlot& slot) {
      int expected = Armed;
      if (!slot.state.compare_exchange_strong(expected, Claimed, std::memory_order_acquire)) {
        return;
      }
      if (slot.kind != kind || (stopping && slot.kept_at_stop)) {
        slot.state.store(Armed, std::memory_order_release);
        return;
      }
      if (void (*hook)() noexcept = detail::slot_claimed_hook.load()) {
        hook();
      }
      if (kind == SlotKind::EndProcess) {
        detail::crash_end_process(slot.process);
      } else if (!detail::crash_remove_tree(slot.path)) {
        ++trees_left;
      }
      slot.state.store(Done, std::memory_order_release);
    });
  };
  // Processes first: a tool that still runs may hold files open in a tree.
  sweep(SlotKind::EndProcess);
  detail::crash_end_tool_trees();
  sweep(SlotKind::RemoveTree);
  // The trees their owners were removing meanwhile are theirs to finish; those that take too
  // long are taken over.
  if (wait_for_owned_trees()) {
    sweep(SlotKind::RemoveTree);
  }
  if (trees_left > 0) {
    char storage[96];
    FixedText note(storage);
    note << "note: the crash cleanup could not remove " << std::uint64_t{trees_left}
         << (trees_left == 1 ? " directory tree\n" : " directory trees\n");
    detail::write_crash_text(note.view());
  }
}

}  // namespace

void run_crash_cleanups() noexcept { run_slot_cleanups(false); }

void run_stop_cleanups() noexcept { run_slot_cleanups(true); }

namespace {

// Does the work of every slot another thread has Claimed, without taking it: that thread may be
// cut short by the end, or stopped under us (we may interrupt it). Its process id and path stay
// valid meanwhile: the owner waits for Done before it reaps or frees. True when none was Claimed.
bool redo_claimed() noexcept {
  bool none = true;
  for (const SlotKind kind : {SlotKind::EndProcess, SlotKind::RemoveTree}) {
    for_each_crash_slot([kind, &none](CrashSlot& slot) {
      if (slot.state.load(std::memory_order_acquire) != Claimed || slot.kind != kind) {
        return;
      }
      none = false;
      if (kind == SlotKind::EndProcess) {
        detail::crash_end_process(slot.process);
      } else {
        static_cast<void>(detail::crash_remove_tree(slot.path));
      }
    });
    if (kind == SlotKind::EndProcess && !none) {
      detail::crash_end_tool_trees();
    }
  }
  return none;
}

bool any_claimed() noexcept {
  bool claimed = false;
  for_each_crash_slot([&claimed](CrashSlot& slot) {
    claimed = claimed || slot.state.load(std::memory_order_acquire) == Claimed;
  });
  return claimed;
}

// Until no crash cleanup runs elsewhere (bounded: the thread running it may be the one we
// interrupted). It is left to finish alone first, so one remover works on each tree; only what
// it still has after a second is done here too, repeatedly, as the end may cut it short.
void finish_claimed() noexcept {
  for (int round = 0; round < 100 && any_claimed() && detail::cleanup_wait_ms(10) > 0; ++round) {
    detail::sleep_for_crash();
  }
  for (int round = 0; round < 100 && !redo_claimed() && detail::cleanup_wait_ms(10) > 0; ++round) {
    detail::sleep_for_crash();
  }
}

}  // namespace

void run_last_cleanups() noexcept {
  run_crash_cleanups();
  finish_claimed();
}

void run_exit_cleanups() {
  exit_cleanups_begun.store(true);
  // The fast part first: every tool ended (and, on Windows, waited for) before any tree goes,
  // including what a stop's cleanup on another thread is still doing, since the end follows.
  run_crash_cleanups();
  finish_claimed();
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.closed = true;
  for (auto it = r.cleanups.rbegin(); it != r.cleanups.rend(); ++it) {
    run_ignoring_errors(it->second);
  }
  r.cleanups.clear();
}

void call_at_exit(void (*handler)()) {
  std::atexit(handler);
#if !defined(_WIN32) || defined(_UCRT)
  std::at_quick_exit(handler);
#endif
}

void end_process(int status) {
  run_exit_cleanups();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  finish_std_streams();
  std::_Exit(status);
}

void fail_fast() {
  run_crash_cleanups();
  detail::fail_fast_now();
}

}  // namespace platform
