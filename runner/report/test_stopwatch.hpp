#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace runner {

// Each running test's time as a report measures it itself, on `clock`: from its test_started
// to its test_finished (exec_time comes only with the time options). Used by the reports that
// need every test's time, the slowest tests and the history.
class TestStopwatch {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit TestStopwatch(Clock clock) : m_clock(std::move(clock)) {}

  // Starts `name` (again, when a retry starts it anew).
  void start(std::string_view name) { m_started.insert_or_assign(std::string(name), m_clock()); }
  // The time since `name` started, which is then forgotten; nothing for a test never started.
  std::optional<std::chrono::nanoseconds> stop(std::string_view name) {
    const auto started = m_started.find(name);
    if (started == m_started.end()) {
      return std::nullopt;
    }
    const std::chrono::nanoseconds time = m_clock() - started->second;
    m_started.erase(started);
    return time;
  }
  void clear() { m_started.clear(); }

 private:
  Clock m_clock;
  std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> m_started;
};

}  // namespace runner
