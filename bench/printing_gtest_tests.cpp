// The tests of printing_tests.cpp on GoogleTest, registered at start the same way; BENCH_FAIL=1
// makes each one fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// A variable that is set but empty or not a number gives 0, not `otherwise`, because strtoull
// finds no digits.
std::size_t setting(const char* name, std::size_t otherwise) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): before any thread
  return value != nullptr ? std::strtoull(value, nullptr, 10) : otherwise;
}

class Prints : public testing::Test {
 public:
  explicit Prints(const std::string& text) : m_text(text) {}
  void TestBody() override {
    if (!m_text.empty()) {
      std::cout << m_text;
    }
    if (setting("BENCH_FAIL", 0) != 0) {
      FAIL() << "fails as asked";
    }
  }

 private:
  // A reference, so the tests share one string, which must outlive them all.
  const std::string& m_text;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Static, so the captureless lambda below can name it and it lasts until the tests have run.
  static const std::string text(setting("BENCH_PRINT", 1024), 'x');
  const std::size_t count = setting("BENCH_TESTS", 100000);
  for (std::size_t i = 0; i < count; ++i) {
    char name[32];
    // Zero-padded to seven digits, so 42 becomes "prints_0000042" and names sort in index order.
    std::snprintf(name, sizeof name, "prints_%07zu", i);
    testing::RegisterTest("Printing", name, nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new Prints(text); });
  }
  return RUN_ALL_TESTS();
}
