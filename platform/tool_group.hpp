#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The tool processes that one piece of work starts (a test on its worker thread), so that they
// can be ended, with what they started, while that work and the rest of the process go on: the
// hang notice ends the tools of each running test. A tool joins the group of the thread that starts
// it (ToolGroupScope). Shared by that thread and the one that ends the group; not movable.
class ToolGroup {
 public:
  ToolGroup();
  ToolGroup(const ToolGroup&) = delete;
  ToolGroup& operator=(const ToolGroup&) = delete;
  ~ToolGroup() = default;

  // Ends every tool of the group that runs now, and every one it starts from now on as soon as
  // it starts. Never signals a reaped process: a tool whose owner is reaping it is left to it.
  // Safe from any thread.
  void end_tools() noexcept;
  // True once end_tools ended a tool (then or at a later start).
  bool ended_a_tool() const noexcept { return m_ended_a_tool.load(); }

  // A tool of the group as a hang notice names it (RunningToolNote), while it runs.
  struct RunningTool {
    std::string command_line;
    std::uint64_t pid = 0;
    std::chrono::steady_clock::time_point started;
  };
  // The group's noted tools running now, in the order they started. Safe from any thread.
  std::vector<RunningTool> running_tools() const;

 private:
  friend class ExitCleanup;
  friend class ToolGroupScope;
  friend class RunningToolNote;

  const std::uint64_t m_id;
  std::atomic<bool> m_ending{false};
  std::atomic<bool> m_ended_a_tool{false};
  mutable std::mutex m_mutex;
  std::uint64_t m_next_note = 0;
  std::map<std::uint64_t, RunningTool> m_running;
};

// Notes a started tool (its command line as messages show it, its pid) in the calling thread's
// ToolGroup while this lives, for ToolGroup::running_tools; nothing without a group.
class RunningToolNote {
 public:
  RunningToolNote(std::string command_line, std::uint64_t pid);
  RunningToolNote(const RunningToolNote&) = delete;
  RunningToolNote& operator=(const RunningToolNote&) = delete;
  ~RunningToolNote();

 private:
  ToolGroup* m_group = nullptr;
  std::uint64_t m_note = 0;
};

// Makes the tools that the calling thread starts while it lives join `group`, which must outlive
// it. Scopes nest; the inner one wins until it ends.
class ToolGroupScope {
 public:
  explicit ToolGroupScope(ToolGroup& group);
  ToolGroupScope(const ToolGroupScope&) = delete;
  ToolGroupScope& operator=(const ToolGroupScope&) = delete;
  ~ToolGroupScope();

 private:
  ToolGroup* m_outer;
};

}  // namespace platform
