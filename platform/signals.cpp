#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <initializer_list>

#include "platform/crash_watch.hpp"
#include "platform/exit_cleanup.hpp"
#include "platform/signals_detail.hpp"
#include "platform/stop_request_watch.hpp"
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
// Running tests that found the table full: not named, but the crash line says some are left out.
std::atomic<std::size_t> unlisted_tests{0};

std::atomic<bool> stop_begun{false};
// When the first stop request came, in milliseconds of the steady clock.
std::atomic<std::int64_t> stop_begun_at_ms{0};

std::int64_t steady_ms() noexcept {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Names written per crash line; more running tests than this are summed up as "...".
constexpr std::size_t named_at_most = 64;

// The test of the calling thread, read by a crash handler on the crashed thread itself, so the
// culprit is named however full the table is. Plain pointers, set and read by one thread only.
thread_local const char* t_note_name = nullptr;
thread_local std::size_t t_note_size = 0;

// The OS identifier of the thread naming its crash; 0 while none does.
std::atomic<std::uint64_t> crash_owner{0};

constexpr std::string_view more_mark = ", ...\n";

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
                       std::span<const std::string_view> running, bool more_running) {
  // Each piece goes in whole or not at all, keeping room for the mark that says so.
  const auto fits = [&out](std::string_view piece, std::size_t after) {
    return piece.size() + after <= out.room();
  };
  const auto add = [&](std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) {
      size += piece.size();
    }
    if (size + more_mark.size() > out.room()) {
      return false;
    }
    for (const std::string_view piece : pieces) {
      out << piece;
    }
    return true;
  };
  const bool whole =
      add({what}) && (crashed.empty() ? add({" outside any test"}) : add({" in test ", crashed}));
  if (!whole) {
    out << more_mark;
    return;
  }
  if (running.empty() && !more_running) {
    if (fits("; no test was running\n", 0)) {
      out << "; no test was running\n";
    } else {
      out << more_mark;
    }
    return;
  }
  // After this head, "...\n" alone is the mark.
  if (!fits("; tests running: ", more_mark.size() - 2)) {
    out << more_mark;
    return;
  }
  out << "; tests running: ";
  for (std::size_t i = 0; i < running.size(); ++i) {
    const std::string_view separator = i == 0 ? "" : ", ";
    const bool last = i + 1 == running.size() && !more_running;
    if (last && fits(separator, running[i].size() + 1)) {
      out << separator << running[i] << "\n";
      return;
    }
    if (!add({separator, running[i]})) {
      out << (i == 0 ? more_mark.substr(2) : more_mark);
      return;
    }
  }
  out << (running.empty() ? more_mark.substr(2) : more_mark);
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
      out[count] = name;
    }
    ++count;
  }
  return count + unlisted_tests.load(std::memory_order_acquire);
}

bool stop_has_begun() noexcept { return stop_begun.load(std::memory_order_acquire); }

std::string_view CrashNote::current() { return {t_note_name, t_note_size}; }

bool crash_in_progress() noexcept { return crash_owner.load() != 0; }

void park_if_crashing() noexcept {
  while (crash_in_progress()) {
    detail::sleep_for_crash();
  }
}

bool report_terminate(bool write_line) noexcept {
  if (detail::claim_crash(current_thread_key()) == detail::CrashClaim::Other) {
    return false;
  }
  if (write_line) {
    detail::write_crash_line("terminated (std::terminate)", CrashNote::current(),
                             current_thread_key());
  }
  run_crash_cleanups();
  return true;
}

namespace {

std::terminate_handler previous_terminate = nullptr;

[[noreturn]] void on_terminate() {
  if (!report_terminate()) {
    // Another thread names its crash and ends the process.
    for (;;) {
      detail::sleep_for_crash();
    }
  }
  // The previous handler reports the exception, then calls abort(); without one it would only
  // say once more that std::terminate was called.
  if (previous_terminate != nullptr && std::current_exception()) {
    previous_terminate();
  }
  std::abort();
}

}  // namespace

namespace detail {

void mark_stop_begun() noexcept {
  std::int64_t unset = 0;
  stop_begun_at_ms.compare_exchange_strong(unset, steady_ms());
  stop_begun.store(true, std::memory_order_release);
}

std::uint32_t cleanup_wait_ms(std::uint32_t wanted) noexcept {
  if (!stop_has_begun()) {
    return wanted;
  }
  const std::int64_t left = stop_begun_at_ms.load() + stop_cleanup_ms - steady_ms();
  return left <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(left, wanted));
}

void install_terminate_handler() { previous_terminate = std::set_terminate(on_terminate); }

void restore_terminate_handler() {
  std::set_terminate(previous_terminate);
  previous_terminate = nullptr;
}

CrashClaim claim_crash(std::uint64_t thread) noexcept {
  std::uint64_t expected = 0;
  if (crash_owner.compare_exchange_strong(expected, thread)) {
    return CrashClaim::First;
  }
  return expected == thread ? CrashClaim::Again : CrashClaim::Other;
}

std::string_view swap_thread_note(std::string_view name) noexcept {
  const std::string_view previous(t_note_name, t_note_size);
  t_note_name = name.data();
  t_note_size = name.size();
  return previous;
}

int note_running_test(std::string_view name) {
  for (std::size_t i = 0; i < note_slots.size(); ++i) {
    NoteSlot& slot = note_slots[i];
    int expected = NoteFree;
    if (slot.state.compare_exchange_strong(expected, NoteFilling, std::memory_order_acquire)) {
      slot.version.fetch_add(1, std::memory_order_relaxed);
      // Release stores: a reader that sees a new field sees the new version with it.
      slot.name.store(name.data(), std::memory_order_release);
      slot.size.store(name.size(), std::memory_order_release);
      slot.thread.store(current_thread_key(), std::memory_order_release);
      slot.state.store(NoteLive, std::memory_order_release);
      return static_cast<int>(i);
    }
  }
  unlisted_tests.fetch_add(1, std::memory_order_acq_rel);
  return -1;
}

void forget_running_test(int slot) {
  if (slot >= 0) {
    note_slots[static_cast<std::size_t>(slot)].state.store(NoteFree, std::memory_order_release);
  } else {
    unlisted_tests.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void compose_crash_line(FixedText& line, std::string_view what, std::string_view culprit,
                        std::uint64_t thread) {
  std::array<std::string_view, named_at_most> names;
  std::string_view crashed;
  const std::size_t running = running_test_names(names, thread, crashed);
  if (!culprit.empty()) {
    crashed = culprit;
  }
  const std::size_t count = std::min(running, names.size());
  format_crash_line(line, what, crashed, std::span(names.data(), count), running > count);
}

void write_crash_line(std::string_view what, std::string_view culprit, std::uint64_t thread) {
  std::array<char, crash_line_capacity> storage;
  FixedText line(storage);
  compose_crash_line(line, what, culprit, thread);
  write_crash_text(line.view());
}

}  // namespace detail
}  // namespace platform
