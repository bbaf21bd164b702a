#include "platform/env.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The snapshot keeps what it read: a later change of the process environment, a removal
// included, does not show through it or through its reader.
TEST(EnvSnapshot, KeepsTheEnvironmentAsItWasWhenTaken) {
  set_env("ENV_SNAPSHOT_TEST_KEPT", std::string("before"));
  set_env("ENV_SNAPSHOT_TEST_ADDED", std::nullopt);
  const EnvSnapshot snapshot = EnvSnapshot::take();
  const EnvReader reader = snapshot.reader();
  set_env("ENV_SNAPSHOT_TEST_KEPT", std::nullopt);
  set_env("ENV_SNAPSHOT_TEST_ADDED", std::string("after"));
  EXPECT_EQ(snapshot.text("ENV_SNAPSHOT_TEST_KEPT"), "before");
  EXPECT_EQ(reader("ENV_SNAPSHOT_TEST_KEPT"), "before");
  EXPECT_EQ(reader("ENV_SNAPSHOT_TEST_ADDED"), std::nullopt);
  EXPECT_FALSE(snapshot.is_set("ENV_SNAPSHOT_TEST_ADDED"));
  EXPECT_EQ(EnvSnapshot::take().text("ENV_SNAPSHOT_TEST_ADDED"), "after");
  set_env("ENV_SNAPSHOT_TEST_ADDED", std::nullopt);
}

// A value that is not valid Unicode (bytes on POSIX, a lone surrogate on Windows) is unset as
// text, still set, and kept exactly for a path.
TEST(EnvSnapshot, TellsSetFromValidAndKeepsValuesLossless) {
  struct Row {
    const char* name;
    std::string value;
    std::optional<std::string> text;
  };
  const Row rows[] = {
      {"plain", "full", "full"},
      {"empty", "", ""},
      {"UTF-8", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"not UTF-8", "caf\xe9", std::nullopt},
      {"a lone surrogate", "a\xed\xa0\x80", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const EnvSnapshot snapshot(Entries{{"OTHER", "x"}, {"VALUE", row.value}});
    EXPECT_TRUE(snapshot.is_set("VALUE"));
    EXPECT_EQ(snapshot.text("VALUE"), row.text);
    EXPECT_EQ(snapshot.reader()("VALUE"), row.text);
    EXPECT_EQ(snapshot.lossless("VALUE"), std::optional<std::string_view>(row.value));
  }
  const EnvSnapshot empty(Entries{});
  EXPECT_FALSE(empty.is_set("VALUE"));
  EXPECT_EQ(empty.lossless("VALUE"), std::nullopt);
}

// As getenv finds it: the first of two entries with one name.
TEST(EnvSnapshot, TheFirstEntryOfARepeatedNameWins) {
  const EnvSnapshot snapshot(Entries{{"NAME", "first"}, {"NAME", "second"}});
  EXPECT_EQ(snapshot.text("NAME"), "first");
}

// Names compare as the OS compares them; the runner asks in capitals.
TEST(EnvSnapshot, FindsANameUnderTheOsKey) {
  const EnvSnapshot snapshot(Entries{{"Path", "/bin"}});
  EXPECT_EQ(snapshot.is_set("PATH"), env_name_key("Path") == env_name_key("PATH"));
  EXPECT_EQ(snapshot.text("Path"), "/bin");
}

}  // namespace
}  // namespace platform
