/*
 * Checks where compiled terminal descriptions are searched for and which description is chosen
 * when no usable file turns up. Variables reach the code under test through table(), so the
 * outcome does not depend on the TERM or TERMINFO of the machine running it. Tests that need real
 * files write them into a ScratchTree first and then pass its paths in.
 */
#include "terminal/terminfo_search.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "testing/env_table.hpp"

namespace terminal {
namespace {

namespace fs = std::filesystem;

platform::EnvReader table(test_support::EnvTable values) {
  return test_support::env_table(std::move(values));
}

TEST(TerminfoSearch, DirectoryOrder) {
  // Each empty piece of TERMINFO_DIRS stands for /usr/share/terminfo: "/a::/b:" splits into /a,
  // empty, /b, empty. HOME adds nothing here, unlike in the case below.
  EXPECT_EQ(
      terminfo_directories(
          table({{"TERMINFO", "/t"}, {"TERMINFO_DIRS", "/a::/b:"}, {"HOME", "/h"}})),
      (std::vector<fs::path>{"/t", "/a", "/usr/share/terminfo", "/b", "/usr/share/terminfo"}));
  EXPECT_EQ(terminfo_directories(table({{"HOME", "/h"}})),
            (std::vector<fs::path>{"/h/.terminfo", "/etc/terminfo", "/lib/terminfo",
                                   "/usr/share/terminfo", "/boot/system/data/terminfo"}));
}

class ScratchTree {
 public:
  // Tests of this binary may run in parallel processes; the test name keeps trees apart.
  ScratchTree()
      : m_root(fs::temp_directory_path() /
               ("terminfo_search_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    fs::create_directories(m_root);
  }
  ~ScratchTree() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    fs::remove_all(m_root, ignored);
  }
  const fs::path& root() const { return m_root; }
  void file(const fs::path& relative, std::string_view bytes) {
    fs::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative, std::ios::binary) << bytes;
  }

 private:
  fs::path m_root;
};

TEST(TerminfoSearch, FindsBothSubdirectoryForms) {
  ScratchTree tree;
  // 78 is the hexadecimal code of 'x'. This copy wins over two/x/xterm-hex because its directory
  // is listed earlier.
  tree.file("one/78/xterm-hex", "a");
  tree.file("two/x/xterm-hex", "b");
  tree.file("two/x/xterm", "c");
  const std::vector<fs::path> dirs = {tree.root() / "missing", tree.root() / "one",
                                      tree.root() / "two"};
  EXPECT_EQ(find_terminfo_file("xterm-hex", dirs), tree.root() / "one/78/xterm-hex");
  EXPECT_EQ(find_terminfo_file("xterm", dirs), tree.root() / "two/x/xterm");
  for (const char* name : {"", "nope", "..", "../two/x/xterm", "x/xterm"}) {
    EXPECT_EQ(find_terminfo_file(name, dirs), std::nullopt) << name;
  }
}

TEST(TerminfoSearch, ChoosesDescriptionThenMsysThenNothing) {
  ScratchTree tree;
  // This file is found for TERM=broken but cannot be parsed, which must lead to the same fallback
  // as finding no file.
  tree.file("d/b/broken", "not a description");
  const std::string dir = tree.root().string() + "/d";
  // An unset TERM gives no description even with MSYSCON present, while the empty TERM in the loop
  // does reach the fallback.
  EXPECT_EQ(choose_terminal_description(table({{"MSYSCON", "mintty.exe"}})), std::nullopt);
  for (const char* term : {"", "broken", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    const auto msys = choose_terminal_description(
        table({{"TERM", term}, {"TERMINFO_DIRS", dir}, {"MSYSCON", "mintty.exe"}}));
    ASSERT_TRUE(msys);
    EXPECT_EQ(msys->names, std::vector<std::string>{"cygwin"});
    EXPECT_EQ(choose_terminal_description(
                  table({{"TERM", term}, {"TERMINFO_DIRS", dir}, {"MSYSCON", "mintty"}})),
              std::nullopt);
  }
}

}  // namespace
}  // namespace terminal
