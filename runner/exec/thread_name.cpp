#include "runner/exec/thread_name.hpp"

namespace runner {
namespace {

thread_local std::string t_name;

}  // namespace

void set_thread_name(std::string name) { t_name = std::move(name); }

std::string_view current_thread_name() {
  if (t_name.empty()) {
    return "<unnamed>";
  }
  return t_name;
}

}  // namespace runner
