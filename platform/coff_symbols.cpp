/*
 * Walks the headers of a PE image held in memory to its COFF symbol table and turns the function
 * symbols into a list sorted by address, which function_at then bisects. Sections are read first,
 * because a symbol gives its address only relative to its section. Headers that end early or point
 * to no symbol table leave the result empty, while a symbol table that ends early keeps the
 * functions found before the cut.
 */
#include "platform/coff_symbols.hpp"

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

// Sizes and offsets of the PE/COFF format (Microsoft's PE format documentation).
constexpr std::size_t pe_offset_field = 0x3C;
constexpr std::size_t file_header_size = 20;
constexpr std::size_t section_header_size = 40;
constexpr std::size_t symbol_size = 18;
constexpr std::uint16_t function_type = 0x20;  // derived type "function", base type none
constexpr std::uint8_t external_class = 2;
constexpr std::uint8_t static_class = 3;

// Little-endian reads that fail (nothing) past the end instead of reading beyond it.
template <typename T>
std::optional<T> read(std::string_view bytes, std::size_t at) {
  // The first test keeps the subtraction from wrapping around when the offset lies past the end.
  if (at > bytes.size() || bytes.size() - at < sizeof(T)) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  }
  return static_cast<T>(value);
}

struct Section {
  std::uint32_t rva;
  std::uint32_t size;
};

}  // namespace

CoffSymbols CoffSymbols::parse(std::string_view image) {
  CoffSymbols table;
  const auto pe = read<std::uint32_t>(image, pe_offset_field);
  if (!pe || image.substr(*pe, 4) != std::string_view("PE\0\0", 4)) {
    return table;
  }
  const std::size_t header = *pe + 4;
  const auto section_count = read<std::uint16_t>(image, header + 2);
  const auto symbols_at = read<std::uint32_t>(image, header + 8);
  const auto symbol_count = read<std::uint32_t>(image, header + 12);
  const auto optional_size = read<std::uint16_t>(image, header + 16);
  if (!section_count || !symbols_at || !symbol_count || !optional_size || *symbols_at == 0) {
    return table;
  }
  std::vector<Section> sections;
  const std::size_t sections_at = header + file_header_size + *optional_size;
  for (std::size_t i = 0; i < *section_count; ++i) {
    const std::size_t at = sections_at + i * section_header_size;
    const auto size = read<std::uint32_t>(image, at + 8);
    const auto rva = read<std::uint32_t>(image, at + 12);
    if (!size || !rva) {
      return table;
    }
    sections.push_back({*rva, *size});
  }
  const std::size_t strings_at = *symbols_at + std::size_t{*symbol_count} * symbol_size;
  for (std::size_t i = 0; i < *symbol_count; ++i) {
    const std::size_t at = *symbols_at + i * symbol_size;
    const auto value = read<std::uint32_t>(image, at + 8);
    const auto section = read<std::int16_t>(image, at + 12);
    const auto type = read<std::uint16_t>(image, at + 14);
    const auto storage = read<std::uint8_t>(image, at + 16);
    const auto aux = read<std::uint8_t>(image, at + 17);
    if (!value || !section || !type || !storage || !aux) {
      break;
    }
    // Done before the filter below, so that the auxiliary records of a rejected symbol are skipped
    // as well.
    i += *aux;  // auxiliary records follow their symbol and are no symbols themselves
    // Section numbers count from 1. Zero and negative numbers mark symbols that lie in no section,
    // such as undefined or absolute ones, so no address can be worked out for them.
    const bool function = *type == function_type &&
                          (*storage == external_class || *storage == static_class) &&
                          *section > 0 && static_cast<std::size_t>(*section) <= sections.size();
    if (!function) {
      continue;
    }
    std::string name;
    if (read<std::uint32_t>(image, at) == 0u) {
      // A long name lives in the string table, which follows the symbols.
      const auto offset = read<std::uint32_t>(image, at + 4);
      if (!offset || strings_at + *offset >= image.size()) {
        continue;
      }
      const std::string_view rest = image.substr(strings_at + *offset);
      name = std::string(rest.substr(0, rest.find('\0')));
    } else {
      // A name of exactly eight bytes has no NUL; find then returns npos and the whole field is
      // taken.
      const std::string_view field = image.substr(at, 8);
      name = std::string(field.substr(0, field.find('\0')));
    }
    const Section& home = sections[static_cast<std::size_t>(*section) - 1];
    // With a section at 0x1000 of size 0x100, a symbol value of 0x10 gives the start 0x1010 and
    // the section end 0x1100.
    table.m_functions.push_back({home.rva + *value, home.rva + home.size, std::move(name)});
  }
  std::sort(table.m_functions.begin(), table.m_functions.end(),
            [](const Function& a, const Function& b) { return a.rva < b.rva; });
  return table;
}

std::optional<std::string> CoffSymbols::function_at(std::uint32_t rva) const {
  // Finds the first function that starts above the address; the one before it is the nearest at or
  // below. With starts 0x1010, 0x1040 and 0x1090, the address 0x1035 stops at 0x1040 and yields
  // the function at 0x1010.
  auto after =
      std::upper_bound(m_functions.begin(), m_functions.end(), rva,
                       [](std::uint32_t value, const Function& f) { return value < f.rva; });
  if (after == m_functions.begin()) {
    return std::nullopt;
  }
  const Function& candidate = *std::prev(after);
  // The end is exclusive: 0x1100 gets no name when the section ends there, even though a function
  // precedes it.
  if (rva >= candidate.section_end) {
    return std::nullopt;
  }
  return candidate.name;
}

}  // namespace platform
