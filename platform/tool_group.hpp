#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// The tool processes that one piece of work starts (a test on its worker thread), so that they
// can be ended, with what they started, while that work and the rest of the process go on: a
// deadline ends the tools of one test. A tool joins the group of the thread that starts it
// (ToolGroupScope). Shared by that thread and the one that ends the group; not movable.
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

 private:
  friend class ExitCleanup;
  friend class ToolGroupScope;

  const std::uint64_t m_id;
  std::atomic<bool> m_ending{false};
  std::atomic<bool> m_ended_a_tool{false};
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
