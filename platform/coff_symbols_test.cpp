#include "platform/coff_symbols.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace platform {
namespace {

void put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
  if (bytes.size() < at + size) {
    bytes.resize(at + size, '\0');
  }
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// A PE image as mingw-w64 links it, cut down to what the symbol table needs: one code section
// at RVA 0x1000 of 0x100 bytes, and symbols for a function with a short name at 0x1010, a data
// symbol at 0x1030, and a static function with a long name at 0x1040 whose auxiliary record
// would read as another function.
std::string small_image() {
  const std::size_t header = 0x44;
  const std::size_t symbols = 0x200;
  const std::size_t record = 18;  // one symbol table record
  std::string image(symbols + 5 * record + 4, '\0');
  put(image, 0x3C, 0x40, 4);
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  put(image, header, 0x8664, 2);
  put(image, header + 2, 1, 2);        // sections
  put(image, header + 8, symbols, 4);  // symbol table
  put(image, header + 12, 5, 4);       // symbol records, the auxiliary one included
  put(image, header + 16, 0, 2);       // no optional header
  const std::size_t section = header + 20;
  image.replace(section, 5, ".text");
  put(image, section + 8, 0x100, 4);
  put(image, section + 12, 0x1000, 4);
  const auto symbol = [&](std::size_t index, std::uint32_t value, std::uint16_t type,
                          std::uint8_t storage, std::uint8_t aux) {
    const std::size_t at = symbols + index * record;
    put(image, at + 8, value, 4);
    put(image, at + 12, 1, 2);
    put(image, at + 14, type, 2);
    put(image, at + 16, storage, 1);
    put(image, at + 17, aux, 1);
    return at;
  };
  image.replace(symbol(0, 0x10, 0x20, 2, 0), 5, "_Z1fv");
  image.replace(symbol(1, 0x30, 0x00, 3, 0), 4, "data");
  put(image, symbol(2, 0x40, 0x20, 3, 1) + 4, 4, 4);       // name at offset 4 of the string table
  image.replace(symbol(3, 0x80, 0x20, 2, 0), 5, "bogus");  // the auxiliary record
  symbol(4, 0x90, 0x20, 2, 0);
  image.replace(symbols + 4 * record, 7, "tail_fn");
  const std::string strings = "long_function_name_here";
  put(image, symbols + 5 * record, 4 + strings.size() + 1, 4);
  image += strings + '\0';
  return image;
}

TEST(CoffSymbols, NamesTheFunctionHoldingAnAddress) {
  const CoffSymbols table = CoffSymbols::parse(small_image());
  struct Row {
    const char* name;
    std::uint32_t rva;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"before the first function", 0x1000, std::nullopt},
      {"a function's first byte", 0x1010, "_Z1fv"},
      {"past a data symbol", 0x1035, "_Z1fv"},
      {"a long name", 0x1050, "long_function_name_here"},
      {"an auxiliary record is no symbol", 0x1085, "long_function_name_here"},
      {"the last function", 0x10FF, "tail_fn"},
      {"past the section", 0x1100, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(table.function_at(row.rva), row.expected);
  }
}

TEST(CoffSymbols, AnythingButAPeImageWithSymbolsIsEmpty) {
  std::string no_symbols = small_image();
  put(no_symbols, 0x44 + 8, 0, 4);
  std::string cut_short = small_image();
  cut_short.resize(0x200 + 20);
  for (const std::string& bytes : {std::string(), std::string("MZ not a PE image"), no_symbols}) {
    EXPECT_TRUE(CoffSymbols::parse(bytes).empty());
  }
  // A table cut short keeps what was read before the cut.
  EXPECT_EQ(CoffSymbols::parse(cut_short).function_at(0x1010), "_Z1fv");
}

}  // namespace
}  // namespace platform
