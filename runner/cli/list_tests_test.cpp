/*
 * Tests both listing forms against a small fixed catalogue. A recording reporter turns each call
 * into a line of text, so order, counts and the point of failure are compared as plain strings.
 * Tests that write a log use a fixture that gives each its own temporary path and read the file
 * back afterwards. The CMake tests compare complete output, first for the bracket quoting alone
 * and then for whole lines.
 */
#include "runner/cli/list_tests.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/read_file.hpp"
#include "testing/runner/catalogue_fixture.hpp"

namespace runner {
namespace {

namespace fixture = test_support::fixture;
using test_support::read_file;

// Records the listing calls as text; can be told to fail at the n-th call.
class RecordingReporter final : public Reporter {
 public:
  std::vector<std::string> calls;
  // The largest size_t, a count the recorded calls do not reach, so by default no call fails.
  std::size_t fail_at = static_cast<std::size_t>(-1);

  std::error_code listing_started() override { return record("started"); }
  std::error_code test_listed(const TestDescriptor& test, std::string_view kind) override {
    return record(std::string(kind) + " " + std::string(test.name) +
                  (test.ignore ? " ignored" : ""));
  }
  std::error_code listing_finished(const ListingCounts& counts) override {
    return record("finished " + std::to_string(counts.tests) + " " +
                  std::to_string(counts.benchmarks) + " " + std::to_string(counts.ignored));
  }
  // The run calls fail the test but return success, so the listing carries on and the later
  // expectations still report.
  std::error_code run_started(std::size_t, std::optional<std::uint64_t>) override {
    return unexpected();
  }
  std::error_code test_started(const TestDescriptor&) override { return unexpected(); }
  std::error_code test_long_running(const TestDescriptor&) override { return unexpected(); }
  std::error_code test_finished(const TestDescriptor&, const TestOutcome&,
                                std::optional<std::chrono::nanoseconds>, std::string_view,
                                const RunSummary&) override {
    return unexpected();
  }
  std::error_code run_finished(const RunSummary&) override { return unexpected(); }

 private:
  // The check comes before the push, so a failing call leaves no entry. `fail_at` is thus the
  // zero-based index of the failing call and also the number of calls recorded before it; later
  // calls fail too, as the size no longer changes.
  std::error_code record(std::string call) {
    if (calls.size() == fail_at) {
      return std::make_error_code(std::errc::broken_pipe);
    }
    calls.push_back(std::move(call));
    return {};
  }
  std::error_code unexpected() {
    ADD_FAILURE() << "a listing made a run call";
    return {};
  }
};

// The letter prefixes give the catalogue order and let a filter or skip pattern pick out single
// entries. The `true` marks the ignored one.
const std::array<TestEntry, 4> catalogue{fixture::test("a_plain"), fixture::bench("b_bench"),
                                         fixture::test("c_ignored", true),
                                         fixture::test("d_plain")};

// A log path of this test's own, removed before and after.
class ListTestsLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A non-ASCII name checks that the path reaches the file system as Unicode.
    m_path = std::filesystem::temp_directory_path() / std::filesystem::path(u8"list_tests_\u20ac_");
    // The running test's name is part of the file name, so tests of this fixture do not share a
    // log even when they run at the same time.
    m_path += std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log";
    // Removing a file that does not exist is no error, so this also works on a first run.
    std::filesystem::remove(m_path);
  }
  void TearDown() override { std::filesystem::remove(m_path); }

  std::filesystem::path m_path;
};

TEST(ListTests, CallsTheReporterInCatalogueOrderWhateverTheRunOptions) {
  RunnerOptions options;
  // Disabled tests and shuffling must leave the listing alone: tests still appear, in catalogue
  // order. Of the options set here only `skip` changes the selection, by dropping d_plain. That
  // leaves two tests and one benchmark, with c_ignored counted both as a test and as ignored.
  options.list = true;
  options.run_benchmarks = true;
  options.tests_enabled = false;
  options.shuffle = true;
  options.shuffle_seed = 42;
  options.skip = {"d_"};
  RecordingReporter reporter;
  EXPECT_FALSE(list_tests(catalogue, options, reporter));
  EXPECT_EQ(reporter.calls,
            (std::vector<std::string>{"started", "test a_plain", "benchmark b_bench",
                                      "test c_ignored ignored", "finished 2 1 1"}));

  options = {};
  options.filters = {"nothing"};
  // The reporter is used again, so the first listing's calls have to go before the second is
  // compared.
  reporter.calls.clear();
  EXPECT_FALSE(list_tests(catalogue, options, reporter));
  EXPECT_EQ(reporter.calls, (std::vector<std::string>{"started", "finished 0 0 0"}));
}

TEST(ListTests, StopsAtTheFirstReporterError) {
  // A full listing makes six calls: the start, four entries and the finish. Index 0 fails the
  // start, 2 the second entry and 5 the finish.
  for (const std::size_t fail_at : {0U, 2U, 5U}) {
    SCOPED_TRACE(fail_at);
    RecordingReporter reporter;
    reporter.fail_at = fail_at;
    EXPECT_EQ(list_tests(catalogue, {}, reporter), std::make_error_code(std::errc::broken_pipe));
    EXPECT_EQ(reporter.calls.size(), fail_at);
  }
}

TEST_F(ListTestsLog, WritesOneLinePerEntryAndEmptiesAnOldFile) {
  // The temporary stream closes at the end of this statement, so the old content is in the file
  // before the listing opens it.
  std::ofstream(m_path) << "old content that must go\nand more\n";
  RunnerOptions options;
  options.logfile = m_path;
  // With ignored tests included, c_ignored is listed as an ordinary test: the counts expected
  // below are three tests and none ignored.
  options.ignored_mode = IgnoredMode::Include;
  RecordingReporter reporter;
  EXPECT_FALSE(list_tests(catalogue, options, reporter));
  EXPECT_EQ(read_file(m_path), "test a_plain\nbenchmark b_bench\ntest c_ignored\ntest d_plain\n");
  EXPECT_EQ(reporter.calls.back(), "finished 3 1 0");

  // Nothing is selected now, so no line is written; the file must still lose the first listing's
  // lines, because creating the log empties it.
  options.filters = {"nothing"};
  EXPECT_FALSE(list_tests(catalogue, options, reporter));
  EXPECT_EQ(read_file(m_path), "");
}

TEST_F(ListTestsLog, UncreatableLogEndsBeforeAnyOutput) {
  RunnerOptions options;
  // The parent directory does not exist, so creating the log fails on every platform.
  options.logfile = m_path / "missing_dir" / "list.log";
  RecordingReporter reporter;
  const std::error_code error = list_tests(catalogue, options, reporter);
  EXPECT_TRUE(error);
  EXPECT_FALSE(error.message().empty());
  EXPECT_TRUE(reporter.calls.empty());
}

// Every word of a line reads back as it is, however the name could close a bracket.
TEST(CmakeListing, QuotesEachNameSoThatNothingClosesItEarly) {
  // "close]" needs one "=" although it holds no "]]" itself: its last bracket would join the first
  // one of a plain "]]" closer. Quotes, "$" and backslashes stay as they are, since a bracket
  // argument expands and escapes nothing.
  const std::array<std::pair<std::string_view, std::string_view>, 6> cases{{
      {"plain", "[[plain]]"},
      {R"(semi;colon $ENV{X} "q" \)", R"([[semi;colon $ENV{X} "q" \]])"},
      {"close]", "[=[close]]=]"},
      {"]]", "[=[]]]=]"},
      {"a]=]b]]", "[==[a]=]b]]]==]"},
      {"", "[[]]"},
  }};
  for (const auto& [text, quoted] : cases) {
    EXPECT_EQ(cmake_bracket(text), quoted) << text;
  }
}

TEST(CmakeListing, WritesOneCallPerSelectedEntryWithKindSourceLineAndFlags) {
  std::array<TestEntry, 4> entries{fixture::test("a_unit"), fixture::bench("b_bench"),
                                   fixture::test("c]ignored", true), fixture::test("d_serial")};
  entries[0].descriptor.kind = TestKind::Unit;
  // Written with a backslash to show that the listing turns it into "/".
  entries[0].descriptor.source_path = "src\\a_test.cpp";
  entries[0].descriptor.start_line = 12;
  entries[2].descriptor.kind = TestKind::Documentation;
  entries[3].descriptor.kind = TestKind::Integration;
  entries[3].descriptor.serial = true;
  entries[3].descriptor.source_path = "src/d_test.cpp";
  entries[3].descriptor.start_line = 7;
  RunnerOptions options;
  options.list = true;
  // The single "]" inside c]ignored needs no "=", as no second bracket follows it directly.
  EXPECT_EQ(cmake_listing(entries, options),
            "_runner_listed([[a_unit]] test unit [[src/a_test.cpp]] 12 0 0)\n"
            "_runner_listed([[b_bench]] benchmark unspecified [[]] 0 0 0)\n"
            "_runner_listed([[c]ignored]] test doc [[]] 0 1 0)\n"
            "_runner_listed([[d_serial]] test integration [[src/d_test.cpp]] 7 0 1)\n");

  // Filters are alternatives, so a name needs to contain just one of them. b_bench is dropped by
  // the skip, and c]ignored contains neither "a_" nor "d_".
  options.skip = {"_b"};
  options.filters = {"a_", "d_"};
  EXPECT_EQ(cmake_listing(entries, options),
            "_runner_listed([[a_unit]] test unit [[src/a_test.cpp]] 12 0 0)\n"
            "_runner_listed([[d_serial]] test integration [[src/d_test.cpp]] 7 0 1)\n");
}

}  // namespace
}  // namespace runner
