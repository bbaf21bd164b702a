#include "platform/process_end.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace platform {
namespace {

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

ExitCleanup& ExitCleanup::operator=(ExitCleanup&& other) noexcept {
  if (this != &other) {
    ExitCleanup dropped(std::move(*this));
    m_id = std::exchange(other.m_id, 0);
  }
  return *this;
}

ExitCleanup::~ExitCleanup() {
  if (m_id == 0) {
    return;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.cleanups.erase(m_id);
}

void run_exit_cleanups() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.closed = true;
  for (auto it = r.cleanups.rbegin(); it != r.cleanups.rend(); ++it) {
    run_ignoring_errors(it->second);
  }
  r.cleanups.clear();
}

void end_process(int status) {
  run_exit_cleanups();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

void fail_fast() {
#if defined(_WIN32)
  TerminateProcess(GetCurrentProcess(), 0xC0000409u);
#endif
  std::abort();
}

}  // namespace platform
