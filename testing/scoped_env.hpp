#pragma once

#include <optional>
#include <string>

namespace test_support {

// Sets (or, given nothing, removes) a variable of the process environment and puts the old
// value back when it goes out of scope. For tests only: the process environment is shared by
// every thread, so nothing else may be running that reads it meanwhile. An old value that is
// not valid Unicode cannot be read back, so it is removed rather than restored.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();

  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_previous;
};

}  // namespace test_support
