#pragma once

// clang 14 lacks __builtin_source_location, which the standard library's <source_location>
// relies on, so with that compiler the header declares nothing. The fuzz build force-includes
// this stand-in then (see PROJECT_FUZZ in the top-level CMakeLists.txt); it offers the same
// members, filled by the older builtins, which every clang version has.
#include <source_location>

#ifndef __cpp_lib_source_location
#include <cstdint>

namespace std {

// NOLINTNEXTLINE(readability-identifier-naming): the standard name it stands in for
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           uint_least32_t line = __builtin_LINE(),
                                           uint_least32_t column = __builtin_COLUMN()) noexcept {
    source_location where;
    where.m_file = file;
    where.m_function = function;
    where.m_line = line;
    where.m_column = column;
    return where;
  }

  constexpr source_location() noexcept = default;

  constexpr uint_least32_t line() const noexcept { return m_line; }
  constexpr uint_least32_t column() const noexcept { return m_column; }
  constexpr const char* file_name() const noexcept { return m_file; }
  constexpr const char* function_name() const noexcept { return m_function; }

 private:
  const char* m_file = "";
  const char* m_function = "";
  uint_least32_t m_line = 0;
  uint_least32_t m_column = 0;
};

}  // namespace std
#endif
