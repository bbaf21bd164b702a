#include "runner/exec/thread_name.hpp"

namespace runner {
namespace {

// A view, not a copy: a worker names itself once per test, and a view needs neither an
// allocation nor a destructor run at the thread's end.
thread_local std::string_view t_name;

}  // namespace

void set_thread_name(std::string_view name) { t_name = name; }

std::string_view current_thread_name() {
  if (t_name.empty()) {
    return "<unnamed>";
  }
  return t_name;
}

}  // namespace runner
