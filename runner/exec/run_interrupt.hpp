#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "platform/signals.hpp"

namespace runner {

// A request from another thread to stop a run (a stop signal), and the wake-up of the
// coordinator that carries it out: it starts no further test and returns with the tests still
// running. Shared by the signal watch and the coordinator; all members are thread-safe.
class RunInterrupt {
 public:
  // Records the first request (later ones change nothing) and wakes the listening coordinator.
  void request(platform::StopSignal signal);
  std::optional<platform::StopSignal> requested() const;
  // The coordinator's wake-up while it runs; an empty function stops listening.
  void listen(std::function<void()> wake);

 private:
  mutable std::mutex m_mutex;
  std::optional<platform::StopSignal> m_signal;
  std::function<void()> m_wake;
};

}  // namespace runner
