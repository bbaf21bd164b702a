#include "runner/cli/listing_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

namespace runner {
namespace {

// A sink that records each write and fails from its `fail_from`-th write on.
struct RecordingSink {
  std::vector<std::string> writes;
  std::size_t fail_from = static_cast<std::size_t>(-1);

  ReportWriter writer() {
    return [this](std::string_view text) -> std::error_code {
      if (writes.size() >= fail_from) {
        return std::make_error_code(std::errc::broken_pipe);
      }
      writes.emplace_back(text);
      return {};
    };
  }
};

TEST(ListingOutput, WritesWholePiecesInOrder) {
  struct Row {
    const char* name;
    std::size_t piece_bytes;
    std::vector<std::string> texts;
    std::vector<std::string> writes;
  };
  const Row rows[] = {
      {"nothing written", 8, {}, {}},
      {"under a piece: one write at the end",
       64,
       {"a: test\n", "b: test\n"},
       {"a: test\nb: test\n"}},
      // A piece goes once it holds the mark, with the whole text that crossed it.
      {"over the mark", 10, {"a: test\n", "bb: test\n", "c\n"}, {"a: test\nbb: test\n", "c\n"}},
      {"each text a piece", 1, {"a\n", "b\n"}, {"a\n", "b\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingSink sink;
    ListingOutput output(sink.writer(), row.piece_bytes);
    const ReportWriter write = output.writer();
    for (const std::string& text : row.texts) {
      EXPECT_FALSE(write(text));
    }
    EXPECT_FALSE(output.flush());
    EXPECT_EQ(sink.writes, row.writes);
  }
}

// The first failed write is the listing's error: the report sees it at once when a piece fails,
// the flush at the end returns it again, and nothing after it is written.
TEST(ListingOutput, FailureStays) {
  RecordingSink sink;
  sink.fail_from = 1;
  ListingOutput output(sink.writer(), 4);
  const ReportWriter write = output.writer();
  EXPECT_FALSE(write("one\n"));
  EXPECT_EQ(write("two\n"), std::errc::broken_pipe);
  EXPECT_EQ(write("three\n"), std::errc::broken_pipe);
  EXPECT_EQ(output.flush(), std::errc::broken_pipe);
  EXPECT_EQ(sink.writes, std::vector<std::string>{"one\n"});

  // Failing only at the end: the flush carries the error.
  RecordingSink at_end;
  at_end.fail_from = 0;
  ListingOutput late(at_end.writer());
  EXPECT_FALSE(late.writer()("a: test\n"));
  EXPECT_EQ(late.flush(), std::errc::broken_pipe);
  EXPECT_EQ(late.flush(), std::errc::broken_pipe);
}

}  // namespace
}  // namespace runner
