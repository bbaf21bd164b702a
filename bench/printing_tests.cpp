// BENCH_TESTS tests (100,000 unless set) that each print BENCH_PRINT bytes (1,024 unless set) and
// pass: what the runner keeps of output that nothing will show. With BENCH_FAIL=1 each one fails
// instead, for the cost of a failure. The catalogue is made at start,
// so that a million tests need no million-line source.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_abort.hpp"

namespace {

std::size_t setting(const char* name, std::size_t otherwise) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): before any thread
  return value != nullptr ? std::strtoull(value, nullptr, 10) : otherwise;
}

const std::string& line() {
  static const std::string text(setting("BENCH_PRINT", 1024), 'x');
  return text;
}

const bool fails = setting("BENCH_FAIL", 0) != 0;

runner::TestResult prints() {
  if (!line().empty()) {
    std::cout << line();
  }
  if (fails) {
    runner::abort_test("fails as asked");
  }
  return std::nullopt;
}

}  // namespace

runner::TestCatalogue runner::program_catalogue() {
  static std::vector<std::string> names;
  static std::vector<TestEntry> entries;
  const std::size_t count = setting("BENCH_TESTS", 100000);
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "prints_%07zu", i);
    names.emplace_back(name);
  }
  entries.reserve(count);
  for (const std::string& name : names) {
    TestEntry entry;
    entry.descriptor.name = name;
    entry.test = prints;
    entries.push_back(entry);
  }
  line();
  return entries;
}
