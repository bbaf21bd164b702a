#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "platform/current_exe.hpp"
#include "platform/program_search.hpp"
#include "toolrun/tool_command.hpp"

namespace {

namespace fs = std::filesystem;

class VeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_root = fs::temp_directory_path() / ("vesk_test_" + std::to_string(random()));
    fs::create_directories(m_root / "vorn");
    std::ofstream(m_root / "msg.txt", std::ios::binary) << "reminder from file\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  toolrun::ToolCommand command() const {
    toolrun::ToolCommand vesk(platform::current_exe()->parent_path() /
                              ("vesk" + std::string(platform::executable_suffix())));
    vesk.env("HOME", m_root).env("USERPROFILE", m_root).env("VORN_HOME", m_root / "vorn");
    vesk.args({"new-alarm", "test-id", "+1h"});
    return vesk;
  }

  static toolrun::ToolOutput run(const toolrun::ToolCommand& vesk) {
    auto result = vesk.run();
    EXPECT_TRUE(std::holds_alternative<toolrun::ToolOutput>(result));
    return std::holds_alternative<toolrun::ToolOutput>(result)
               ? std::get<toolrun::ToolOutput>(result)
               : toolrun::ToolOutput{};
  }

  fs::path m_root;
};

TEST_F(VeskTest, TakesInTheBodyFromEachSource) {
  struct Row {
    const char* name;
    std::vector<std::string> extra_args;
    std::optional<std::string> input;
    std::uint32_t status;
    std::vector<std::string> stderr_words;
  };
  const std::string msg = (m_root / "msg.txt").string();
  const Row rows[] = {
      {"stdin body", {}, "stdin reminder body", 0, {"NEW-ALARM-SCHEDULED"}},
      {"message file", {"--message-file", msg}, std::nullopt, 0, {"NEW-ALARM-SCHEDULED"}},
      {"plain positional body", {"--", "call", "home"}, std::nullopt, 0, {"NEW-ALARM-SCHEDULED"}},
      {"mangled positional body",
       {"--", "C:/Program Files/Git/gsd-plan-phase 19"},
       std::nullopt,
       2,
       {"MSYS-mangled", "NEW-ALARM-INVALID"}},
      {"empty stdin body", {}, std::nullopt, 2, {"NEW-ALARM-INVALID"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    toolrun::ToolCommand vesk = command();
    for (const std::string& argument : row.extra_args) {
      vesk.arg(argument);
    }
    if (row.input) {
      vesk.input(*row.input);
    }
    const toolrun::ToolOutput output = run(vesk);
    EXPECT_EQ(output.status, row.status) << output.stderr_bytes;
    for (const std::string& word : row.stderr_words) {
      EXPECT_NE(output.stderr_bytes.find(word), std::string::npos) << output.stderr_bytes;
    }
  }
}

TEST_F(VeskTest, StoresTheAcceptedBodyUnderVornHome) {
  run(command().input("stdin reminder body"));
  std::ifstream stored(m_root / "vorn" / "alarms" / "test-id.alarm", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(stored)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "id=test-id\nwhen=+1h\n\nstdin reminder body");
}

TEST_F(VeskTest, RefusesToRunWithoutItsHome) {
  toolrun::ToolCommand vesk(platform::current_exe()->parent_path() /
                            ("vesk" + std::string(platform::executable_suffix())));
  vesk.env("VORN_HOME", std::string()).args({"new-alarm", "test-id", "+1h", "--", "x"});
  EXPECT_NE(run(vesk).status, 0u);
}

}  // namespace
