/*
 * Checks demangle against a table of names, and handled_exception_type both outside and inside a
 * handler.
 */
#include "platform/demangle.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace platform {
namespace {

TEST(Demangle, NamesWhatIsMangledAndKeepsTheRest) {
  struct Row {
    const char* name;
    const char* symbol;
    std::string expected;
  };
  const Row rows[] = {
      {"function", "_ZN8platform8demangleEPKc", "platform::demangle(char const*)"},
      {"type", "St13runtime_error", "std::runtime_error"},
      {"plain C name", "main", "main"},
      {"garbage", "_Z!!not a name", "_Z!!not a name"},
      {"empty", "", ""},
      {"null", nullptr, ""},
  };
  for (const Row& row : rows) {
    // Names the row in a failure message, since the rows share one check.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(demangle(row.symbol), row.expected);
  }
}

TEST(Demangle, NamesTheHandledExceptionsType) {
  EXPECT_EQ(handled_exception_type(), "");
  try {
    throw std::out_of_range("x");
  } catch (...) {
    EXPECT_EQ(handled_exception_type(), "std::out_of_range");
  }
  try {
    // The ABI's name for int is the single letter "i", a type name without the _Z prefix of a
    // function symbol.
    throw 7;
  } catch (...) {
    EXPECT_EQ(handled_exception_type(), "int");
  }
}

}  // namespace
}  // namespace platform
