/*
 * Turns the bytes of a compiled terminal description into a TerminalDescription and answers
 * lookups by capability name. parse_terminfo walks the sections in file order through one
 * ByteCursor, whose failure flag sticks, so several reads can share one later check. Lookups
 * translate a name to its position through the index tables and then read the matching list.
 * msys_terminal_description fills the same lists by hand through the same tables, so both sources
 * answer lookups alike.
 */
#include "terminal/terminfo.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace terminal {
namespace {

// Octal 0432 is 0x011A, which a little-endian file stores as the bytes 1A 01; octal 01036 is
// 0x021E, stored as 1E 02.
constexpr std::uint16_t magic_16bit_numbers = 0432;
constexpr std::uint16_t magic_32bit_numbers = 01036;

// Positions in the standard capability order that every compiled file shares.
struct CapabilityIndex {
  std::string_view name;
  std::size_t index;
};
constexpr std::array<CapabilityIndex, 1> number_indices{{{"colors", 13}}};
// msys_terminal_description dereferences its lookups without a check, so the names it uses must
// stay in these tables.
constexpr std::array<CapabilityIndex, 6> string_indices{{
    {"bold", 27},
    {"sgr0", 39},
    {"sgr", 131},
    {"op", 297},
    {"setaf", 359},
    {"setab", 360},
}};

template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<CapabilityIndex, N>& table,
                                    std::string_view name) {
  for (const auto& entry : table) {
    if (entry.name == name) {
      return entry.index;
    }
  }
  return std::nullopt;
}

// Little-endian reads that never step past the end; a failed read leaves the cursor unusable.
class ByteCursor {
 public:
  explicit ByteCursor(std::string_view bytes) : m_bytes(bytes) {}

  bool ok() const { return m_ok; }
  std::size_t position() const { return m_position; }

  std::string_view take(std::size_t count) {
    // Comparing with the bytes left, not adding count to the position, cannot overflow: m_position
    // never exceeds the size. Once m_ok is false it stays false, and later reads return empty or
    // 0.
    if (!m_ok || count > m_bytes.size() - m_position) {
      m_ok = false;
      return {};
    }
    const std::string_view piece = m_bytes.substr(m_position, count);
    m_position += count;
    return piece;
  }

  std::int32_t int16() {
    const std::string_view piece = take(2);
    if (!m_ok) {
      return 0;
    }
    const auto value = static_cast<std::uint16_t>(byte(piece, 0) | (byte(piece, 1) << 8));
    // Going through int16_t restores the sign: the bytes FF FF give 0xFFFF, which becomes -1, the
    // mark of an absent capability.
    return static_cast<std::int16_t>(value);
  }

  std::int32_t int32() {
    const std::string_view piece = take(4);
    if (!m_ok) {
      return 0;
    }
    const std::uint32_t value =
        byte(piece, 0) | (byte(piece, 1) << 8) | (byte(piece, 2) << 16) | (byte(piece, 3) << 24);
    return static_cast<std::int32_t>(value);
  }

 private:
  static std::uint32_t byte(std::string_view piece, std::size_t at) {
    // Through unsigned char, since a plain char may be signed and 0xFF would then spread ones over
    // the higher bytes.
    return static_cast<unsigned char>(piece[at]);
  }

  std::string_view m_bytes;
  std::size_t m_position = 0;
  bool m_ok = true;
};

std::vector<std::string> split_names(std::string_view names) {
  std::vector<std::string> result;
  while (true) {
    const auto bar = names.find('|');
    // Without a bar left, substr takes the whole rest. "a|b" gives "a", then "b"; an empty input
    // gives one empty name.
    result.emplace_back(names.substr(0, bar));
    if (bar == std::string_view::npos) {
      return result;
    }
    names.remove_prefix(bar + 1);
  }
}

}  // namespace

std::optional<std::int32_t> TerminalDescription::number(std::string_view name) const {
  const auto index = index_of(number_indices, name);
  // A file may list fewer capabilities than the standard order holds, so a position past its end
  // means absent, not an error.
  if (!index || *index >= numbers.size()) {
    return std::nullopt;
  }
  return numbers[*index];
}

std::optional<std::string_view> TerminalDescription::string(std::string_view name) const {
  const auto index = index_of(string_indices, name);
  if (!index || *index >= strings.size() || !strings[*index]) {
    return std::nullopt;
  }
  // The view points into this description's own string, so it must not be used after the
  // description is changed or destroyed.
  return std::string_view(*strings[*index]);
}

std::optional<TerminalDescription> parse_terminfo(std::string_view bytes) {
  ByteCursor cursor(bytes);
  const std::int32_t magic = cursor.int16();
  const std::int32_t names_size = cursor.int16();
  const std::int32_t boolean_count = cursor.int16();
  const std::int32_t number_count = cursor.int16();
  const std::int32_t string_count = cursor.int16();
  const std::int32_t table_size = cursor.int16();
  // The fields are signed, so 0x8000 and above arrive as negative counts; rejecting them here
  // keeps the later casts to size_t from turning them into huge sizes. The names need at least one
  // byte for their NUL.
  if (!cursor.ok() || (magic != magic_16bit_numbers && magic != magic_32bit_numbers) ||
      names_size < 1 || boolean_count < 0 || number_count < 0 || string_count < 0 ||
      table_size < 0) {
    return std::nullopt;
  }
  const bool wide_numbers = magic == magic_32bit_numbers;

  TerminalDescription description;
  const std::string_view names = cursor.take(static_cast<std::size_t>(names_size));
  const auto names_end = names.find('\0');
  if (!cursor.ok() || names_end == std::string_view::npos) {
    return std::nullopt;
  }
  description.names = split_names(names.substr(0, names_end));

  // No check follows directly: a failed read gives an empty view and the flag is tested after the
  // string table.
  const std::string_view booleans = cursor.take(static_cast<std::size_t>(boolean_count));
  description.booleans.reserve(booleans.size());
  for (const char flag : booleans) {
    description.booleans.push_back(flag == 1);  // 0 absent, 0xFE cancelled
  }
  // The numbers start on an even offset; the header is 12 bytes, so pad after an odd sum.
  if ((names_size + boolean_count) % 2 != 0) {
    cursor.take(1);
  }

  // The count comes from a 16-bit field, so at most 32767 entries are reserved before the data is
  // known to be there.
  description.numbers.reserve(static_cast<std::size_t>(number_count));
  for (std::int32_t i = 0; i < number_count; ++i) {
    const std::int32_t value = wide_numbers ? cursor.int32() : cursor.int16();
    // Negative values, such as -1 for absent and -2 for cancelled, become empty entries, which
    // keeps each later number at its standard position.
    description.numbers.push_back(value >= 0 ? std::optional<std::int32_t>(value) : std::nullopt);
  }

  std::vector<std::int32_t> offsets;
  offsets.reserve(static_cast<std::size_t>(string_count));
  for (std::int32_t i = 0; i < string_count; ++i) {
    offsets.push_back(cursor.int16());
  }
  const std::string_view table = cursor.take(static_cast<std::size_t>(table_size));
  // Covers the reads since the names: booleans, padding, numbers, offsets and table. Zeros stored
  // after a failed read are dropped with the description here.
  if (!cursor.ok()) {
    return std::nullopt;
  }

  description.strings.reserve(offsets.size());
  for (const std::int32_t offset : offsets) {
    if (offset == -1 || offset == -2) {  // absent, cancelled
      description.strings.emplace_back();
      continue;
    }
    // An offset equal to the table size is already outside. With a 33-byte table, 32 is the last
    // one accepted.
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) {
      return std::nullopt;
    }
    const std::string_view rest = table.substr(static_cast<std::size_t>(offset));
    const auto end = rest.find('\0');
    if (end == std::string_view::npos) {
      return std::nullopt;
    }
    // Copied, so the description does not depend on the caller's buffer. Offsets may share or
    // overlap table text, since each string simply runs to the next NUL.
    description.strings.emplace_back(std::string(rest.substr(0, end)));
  }
  return description;
}

TerminalDescription msys_terminal_description() {
  TerminalDescription description;
  description.names = {"cygwin"};
  const std::size_t colors = *index_of(number_indices, "colors");
  // "colors" is number 13, so the list gets 14 entries and the first 13 stay empty, which lookups
  // report as absent.
  description.numbers.resize(colors + 1);
  description.numbers[colors] = 8;
  const std::pair<std::string_view, std::string_view> strings[] = {
      {"sgr0", "\x1b[0m"},
      {"bold", "\x1b[1m"},
      {"setaf", "\x1b[3%p1%dm"},
      {"setab", "\x1b[4%p1%dm"},
  };
  for (const auto& [name, value] : strings) {
    const std::size_t index = *index_of(string_indices, name);
    // Grows only when needed, because the entries are not in index order: sgr0 (39) makes 40
    // entries, bold (27) then fits, and setaf (359) extends the list to 360. An unconditional
    // resize for bold would cut sgr0 off.
    if (index >= description.strings.size()) {
      description.strings.resize(index + 1);
    }
    description.strings[index] = std::string(value);
  }
  return description;
}

}  // namespace terminal
