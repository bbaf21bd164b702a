#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The function symbols of a PE image's COFF symbol table, which mingw-w64 keeps in an
// executable unless it is stripped: the names a stack trace of this program can use where the
// system's debug-help library reads none. Pure computation on the file's bytes, so it is built
// and tested everywhere.
class CoffSymbols {
 public:
  // Reads the table from the bytes of a PE file; empty when the file is no PE image or has no
  // symbol table.
  static CoffSymbols parse(std::string_view image);

  // The (still mangled) name of the function whose code holds `rva`, an address relative to
  // the image's base: the nearest function symbol at or below it in the same section.
  std::optional<std::string> function_at(std::uint32_t rva) const;

  bool empty() const { return m_functions.empty(); }

 private:
  struct Function {
    std::uint32_t rva;
    std::uint32_t section_end;  // the RVA just past the function's section
    std::string name;
  };

  std::vector<Function> m_functions;  // sorted by rva
};

}  // namespace platform
