#include "platform/signals.hpp"

#include <algorithm>
#include <array>
#include <atomic>

#include "platform/signals_detail.hpp"
#include "platform/std_streams.hpp"
#include "platform/thread.hpp"

namespace platform {
namespace {

// The tests running right now, for a crash handler that may neither lock nor allocate. A slot
// is claimed by its state (Free -> Filling), stamped with a new version, filled, then published
// (Live). A reader takes a Live slot's fields and keeps them only when the version did not
// move meanwhile (a sequence lock), so a name never pairs with another test's length. Names are
// static storage: one read just as its test ends still names a real test.
enum NoteState : int { NoteFree, NoteFilling, NoteLive };

struct NoteSlot {
  std::atomic<int> state{NoteFree};
  std::atomic<std::uint64_t> version{0};
  std::atomic<const char*> name{nullptr};
  std::atomic<std::size_t> size{0};
  std::atomic<std::uint64_t> thread{0};
};

constexpr std::size_t note_slot_count = 256;
std::array<NoteSlot, note_slot_count> note_slots;

std::atomic<bool> stop_begun{false};

// Names written per crash line; more running tests than this are summed up as "...".
constexpr std::size_t named_at_most = 64;

}  // namespace

FixedText& FixedText::operator<<(std::string_view text) {
  const std::size_t room = m_storage.size() - m_size;
  const std::size_t n = std::min(room, text.size());
  std::copy_n(text.data(), n, m_storage.data() + m_size);
  m_size += n;
  return *this;
}

FixedText& FixedText::operator<<(std::uint64_t number) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  std::reverse(digits, digits + count);
  return *this << std::string_view(digits, count);
}

FixedText& FixedText::hex32(std::uint32_t number) {
  char digits[10] = {'0', 'x'};
  for (int i = 0; i < 8; ++i) {
    digits[2 + i] = "0123456789ABCDEF"[(number >> (28 - 4 * i)) & 0xFu];
  }
  return *this << std::string_view(digits, sizeof digits);
}

void format_crash_line(FixedText& out, std::string_view what, std::string_view crashed,
                       std::span<const std::string_view> running) {
  out << what;
  if (crashed.empty()) {
    out << " outside any test";
  } else {
    out << " in test " << crashed;
  }
  if (running.empty()) {
    out << "; no test was running\n";
    return;
  }
  out << "; tests running: ";
  for (std::size_t i = 0; i < running.size(); ++i) {
    out << (i == 0 ? "" : ", ") << running[i];
  }
  out << "\n";
}

std::size_t running_test_names(std::span<std::string_view> out, std::uint64_t thread,
                               std::string_view& crashed) {
  std::size_t count = 0;
  for (NoteSlot& slot : note_slots) {
    const std::uint64_t version = slot.version.load(std::memory_order_acquire);
    if (slot.state.load(std::memory_order_acquire) != NoteLive) {
      continue;
    }
    // Acquire loads, not a fence (the thread sanitizer does not model fences): a field written
    // by a newer note brings that note's version along, so the check below sees the change.
    const std::string_view name(slot.name.load(std::memory_order_acquire),
                                slot.size.load(std::memory_order_acquire));
    const std::uint64_t slot_thread = slot.thread.load(std::memory_order_acquire);
    if (slot.version.load(std::memory_order_relaxed) != version ||
        slot.state.load(std::memory_order_relaxed) != NoteLive) {
      continue;
    }
    if (slot_thread == thread) {
      crashed = name;
    }
    if (count < out.size()) {
      out[count++] = name;
    }
  }
  return count;
}

bool stop_has_begun() noexcept { return stop_begun.load(std::memory_order_acquire); }

namespace detail {

void mark_stop_begun() noexcept { stop_begun.store(true, std::memory_order_release); }

int note_running_test(std::string_view name) {
  for (std::size_t i = 0; i < note_slots.size(); ++i) {
    NoteSlot& slot = note_slots[i];
    int expected = NoteFree;
    if (slot.state.compare_exchange_strong(expected, NoteFilling, std::memory_order_acquire)) {
      slot.version.fetch_add(1, std::memory_order_relaxed);
      // Release stores: a reader that sees a new field sees the new version with it.
      slot.name.store(name.data(), std::memory_order_release);
      slot.size.store(name.size(), std::memory_order_release);
      slot.thread.store(current_thread_id(), std::memory_order_release);
      slot.state.store(NoteLive, std::memory_order_release);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void forget_running_test(int slot) {
  if (slot >= 0) {
    note_slots[static_cast<std::size_t>(slot)].state.store(NoteFree, std::memory_order_release);
  }
}

void write_crash_line(std::string_view what, std::uint64_t thread) {
  std::array<std::string_view, named_at_most> names;
  std::string_view crashed;
  const std::size_t count = running_test_names(names, thread, crashed);
  std::array<char, 4096> storage;
  FixedText line(storage);
  format_crash_line(line, what, crashed, std::span(names.data(), count));
  static_cast<void>(write_stderr(line.view()));
}

}  // namespace detail
}  // namespace platform
