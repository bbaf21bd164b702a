#include "toolcheck/scratch_dir.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/exit_cleanup.hpp"
#include "platform/fs.hpp"
#include "platform/os_error.hpp"
#include "platform/os_string.hpp"
#include "platform/spawn_guard.hpp"
#include "runner/exec/run_context.hpp"

namespace toolcheck {
namespace {

constexpr std::string_view name_prefix = ".tmp";
constexpr std::size_t random_chars = 6;
constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::uint32_t max_attempts = 65536;
// Three quick collisions in a row hint at a generator that repeats another's sequence (a
// forked process, a clock that did not move), so the fourth attempt starts from OS entropy.
constexpr std::uint32_t reseed_before_attempt = 3;

// splitmix64: fast, not cryptographic; names only need to differ, exclusivity comes from the
// directory creation itself.
class FastRng {
 public:
  explicit FastRng(std::uint64_t seed) : m_state(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

  // Uniform in [0, bound), by rejecting the top values that would bias the remainder.
  std::uint32_t below(std::uint32_t bound) {
    const std::uint64_t range = std::uint64_t{1} << 32;
    const std::uint64_t limit = range - range % bound;
    for (;;) {
      const std::uint64_t x = next() >> 32;
      if (x < limit) {
        return static_cast<std::uint32_t>(x % bound);
      }
    }
  }

 private:
  std::uint64_t m_state;
};

// Seeded from the clocks, the thread and a process-wide counter, so threads of one run and
// separate runs start from different points without touching the OS random source.
FastRng& thread_rng() {
  static std::atomic<std::uint64_t> threads_seeded{0};
  thread_local FastRng rng = [] {
    FastRng mix(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uint64_t seed = mix.next();
    seed ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    seed ^= std::hash<std::thread::id>{}(std::this_thread::get_id()) * 0x9e3779b97f4a7c15u;
    seed ^= threads_seeded.fetch_add(1, std::memory_order_relaxed) << 48;
    seed ^= reinterpret_cast<std::uintptr_t>(&mix);
    return FastRng(FastRng(seed).next());
  }();
  return rng;
}

// Keeps `rng` when the OS source fails: a predictable name is still created exclusively.
void reseed_from_os(FastRng& rng) {
  try {
    std::random_device source;
    const std::uint64_t high = source();
    rng = FastRng((high << 32) ^ source());
  } catch (const std::exception&) {
  }
}

std::string random_name(FastRng& rng) {
  std::string name(name_prefix);
  for (std::size_t i = 0; i < random_chars; ++i) {
    name += alphabet[rng.below(static_cast<std::uint32_t>(alphabet.size()))];
  }
  return name;
}

std::string os_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace

std::string PathError::text() const {
  const std::string cause = custom_text.empty() ? os_error_text(error) : custom_text;
  return cause + " at path " + platform::quoted_path(path);
}

std::string PathError::debug_string() const {
  const std::string kind(platform::error_kind_name(error));
  const std::string err = custom_text.empty()
                              ? platform::debug_string(error)
                              : "Custom { kind: " + kind + ", error: \"" + custom_text + "\" }";
  return "Custom { kind: " + kind + ", error: PathError { path: " + platform::quoted_path(path) +
         ", err: " + err + " } }";
}

ScratchDir::Created ScratchDir::create() { return create_in(runner::scratch_base()); }

ScratchDir::Created ScratchDir::create_in(const std::filesystem::path& base) {
  std::filesystem::path dir = base;
  if (dir.is_relative()) {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (error) {
      // The error is about the current directory, not the base: it goes out as it is.
      return error;
    }
    dir = current / base;
  }

  // A fresh generator per creation, forked from the thread's, so a reseed stays local.
  FastRng rng(thread_rng().next());
  for (std::uint32_t attempt = 0; attempt < max_attempts; ++attempt) {
    if (attempt == reseed_before_attempt) {
      reseed_from_os(rng);
    }
    std::filesystem::path candidate = dir / random_name(rng);
    // Held until the tree's cleanup is registered: a crash or stop handled meanwhile waits for
    // it, and none begun by now lets it start, so no directory made here outlives the end.
    const platform::SpawnGuard creation;
    const std::error_code error = platform::create_directory_exclusive(candidate);
    if (!error) {
      return ScratchDir(std::move(candidate));
    }
    if (!platform::is_name_taken(error)) {
      return PathError{std::move(candidate), error, {}};
    }
  }
  return PathError{std::move(dir), std::make_error_code(std::errc::file_exists),
                   "too many temporary files exist"};
}

ScratchDir::ScratchDir(std::filesystem::path path)
    : m_path(std::move(path)), m_exit_cleanup(platform::ExitCleanup::removing_tree(m_path)) {}

ScratchDir::ScratchDir(ScratchDir&& other) noexcept
    : m_path(std::exchange(other.m_path, {})),
      m_keep(other.m_keep),
      m_exit_cleanup(std::move(other.m_exit_cleanup)) {}

ScratchDir& ScratchDir::operator=(ScratchDir&& other) noexcept {
  if (this != &other) {
    release();
    m_path = std::exchange(other.m_path, {});
    m_keep = other.m_keep;
    m_exit_cleanup = std::move(other.m_exit_cleanup);
  }
  return *this;
}

ScratchDir::~ScratchDir() { release(); }

void ScratchDir::release() noexcept {
  if (!m_path.empty() && !m_keep) {
    // Ignored on purpose: a file the tool still holds open (Windows) or missing rights must not
    // turn a finished scenario into a failure; whatever could not go stays behind. Removed once:
    // by this, or by a stop's or crash's cleanup that came first, and a crash in the middle of
    // it still removes the rest.
    m_exit_cleanup.release_tree([this] { (void)platform::remove_tree(m_path); });
    m_path.clear();
  }
  m_exit_cleanup = platform::ExitCleanup();
}

}  // namespace toolcheck
