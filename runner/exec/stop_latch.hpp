#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/stop_request_watch.hpp"
#include "runner/core/stopped_run.hpp"

namespace runner {

// A request from another thread to stop a run (a stop signal's StopRequest), and the wake-up of the
// coordinator that carries it out: it starts no further test, reports no further result and
// returns with the tests still running. Shared by the signal watch and the coordinator; all
// members are thread-safe.
class StopLatch {
 public:
  // Records the first request and wakes the listening coordinator; returns true for it. Later
  // requests, and any once the run's results are final (seal), change nothing and return false.
  bool request(platform::StopRequest signal);
  std::optional<platform::StopRequest> requested() const;
  // The coordinator's wake-up while it runs; an empty function stops listening.
  void listen(std::function<void()> wake);
  // The results are final: returns the request that came before, if any; later requests are
  // ignored, so a signal during the final report does not change how the run ends.
  std::optional<platform::StopRequest> seal();

 private:
  mutable std::mutex m_mutex;
  std::optional<platform::StopRequest> m_signal;
  // Whether m_signal is set: the coordinator asks several times per test, and a lock each time
  // would cost it more than the question.
  std::atomic<bool> m_has_signal{false};
  std::function<void()> m_wake;
  bool m_sealed = false;
};

// The StoppedRun of `request` with the tests still running.
StoppedRun stopped_run(const platform::StopRequest& request,
                       std::vector<TestDescriptor> running = {});

}  // namespace runner
