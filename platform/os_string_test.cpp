/*
 * Checks that OS strings survive the trip into a path and back byte for byte, lone surrogates
 * included.
 */
#include "platform/os_string.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/utf8.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(OsString, PathsRoundTripAndStayPlainUtf8WhenWellFormed) {
  struct Row {
    const char* name;
    std::string text;
  };
  // The bytes ED A0 80 encode U+D800 and ED BF BF encode U+DFFF, which strict UTF-8 forbids; those
  // rows check the round trip alone.
  const Row rows[] = {
      {"ascii", "C:/tools/vesk.exe"},
      {"non-ASCII", "C:/t\xC3\xA9st/\xF0\x9F\x94\x94/vesk"},
      {"lone high surrogate", "C:/x\xED\xA0\x80y/vesk.exe"},
      {"lone low surrogate", "\xED\xBF\xBF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path path = path_from_os_string(row.text);
    EXPECT_EQ(os_string_of(path), row.text);
    if (is_valid_utf8(row.text)) {
      // A path built from char8_t text is read as UTF-8 on every platform, which plain char text
      // on Windows is not.
      const std::u8string u8(row.text.begin(), row.text.end());
      EXPECT_EQ(path, fs::path(u8));
    }
  }
}

// On Windows the lone surrogate must be in the wide path itself, where the file system sees it.
TEST(OsString, LoneSurrogateReachesTheNativePath) {
  const fs::path path = path_from_os_string("a\xED\xA0\x80");
  const auto& native = path.native();
  if constexpr (std::is_same_v<fs::path::value_type, wchar_t>) {
    // ED A0 80 decodes as 0xD000 + (0x20 << 6) = 0xD800, a single code unit.
    EXPECT_EQ(std::u16string(native.begin(), native.end()), (std::u16string{u'a', 0xD800}));
  } else {
    EXPECT_EQ(std::string(native.begin(), native.end()), "a\xED\xA0\x80");
  }
}

}  // namespace
}  // namespace platform
