#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace platform {

namespace detail {
struct CrashSlot;
}

// Registers a cleanup that must run if the process ends early while its owner is still alive
// (a tool process to terminate, a scratch directory to remove), and unregisters it when dropped.
// Owners of such resources hold one beside the resource and drop it right before they release
// the resource themselves. Move-only.
class ExitCleanup {
 public:
  ExitCleanup() = default;
  explicit ExitCleanup(std::function<void()> cleanup);
  // Ends the child process `process` (a pid on POSIX, a process HANDLE on Windows; it must stay
  // unreaped, or open, while this lives), also when the process crashes (run_crash_cleanups).
  // The child joins the calling thread's ToolGroup, if any; `tree` is what ToolGroup::end_tools
  // ends with it (Windows: the child's own job HANDLE, open while this lives; else -1).
  static ExitCleanup ending_process(std::intptr_t process, std::intptr_t tree = -1);
  // Removes the directory tree at the absolute `path`, also when the process crashes.
  static ExitCleanup removing_tree(const std::filesystem::path& path);
  // Removes the unfinished file (or tree) at the absolute `path` when the process ends early or
  // crashes, but not in a stop's cleanup (run_stop_cleanups): its owner may still finish it.
  static ExitCleanup removing_unfinished_file(const std::filesystem::path& path);
  ExitCleanup(ExitCleanup&& other) noexcept : m_id(other.m_id), m_crash_slot(other.m_crash_slot) {
    other.m_id = 0;
    other.m_crash_slot = nullptr;
  }
  ExitCleanup& operator=(ExitCleanup&& other) noexcept;
  // The owner's own release of a removing_tree resource, then the drop: `remove` runs unless
  // the crash path has taken the tree already (then it waits for that pass and does nothing).
  // While `remove` runs, a crash or stop pass leaves the tree to it (waiting, bounded), so
  // one of the two removes it, never both at once. Without a tree it runs `remove` and drops.
  void release_tree(const std::function<void()>& remove);
  ExitCleanup(const ExitCleanup&) = delete;
  ExitCleanup& operator=(const ExitCleanup&) = delete;
  // Waits if the cleanup is running at that moment, so the resource outlives its cleanup.
  ~ExitCleanup();

  // True once ToolGroup::end_tools or a stop's or crash's cleanup ended (or is ending) the
  // process of an ending_process cleanup.
  bool ended_by_runner() const noexcept;

 private:
  static ExitCleanup removing(const std::filesystem::path& path, bool kept_at_stop);
  void drop() noexcept;

  std::uint64_t m_id = 0;
  // The entry in the table that run_crash_cleanups reads; null for a plain cleanup.
  detail::CrashSlot* m_crash_slot = nullptr;
};

// Runs every registered cleanup once, newest first, and refuses later registrations (their
// cleanups run at once instead: the process is going away).
void run_exit_cleanups();

// The crash path: ends the child processes and removes the directory trees of every live
// ending_process/removing_tree cleanup, with async-signal-safe calls only (no allocation, no
// lock), so a handler of a fatal signal can call it. Each runs at most once; an owner that drops
// its cleanup meanwhile waits for it. It first waits (a few seconds at most) for the spawns in
// flight (SpawnGuard). Directory trees are removed on Linux and Windows only; how many could not
// be removed whole is noted on standard error. Once a crash is being handled
// (crash_in_progress), a cleanup registered later is carried out at once by its registration.
void run_crash_cleanups() noexcept;

// run_crash_cleanups for a stop request: the same, except that what removing_unfinished_file
// registered stays for its owner (it is removed at the exit, unless the owner finished it).
void run_stop_cleanups() noexcept;

// run_crash_cleanups for a process that ends right after it, without waiting for anything: also
// does again what another thread's crash cleanup is doing at this moment (ending a process,
// removing a tree), since the end would cut that thread short. Async-signal-safe.
void run_last_cleanups() noexcept;

}  // namespace platform
