/*
 * Checks both forms of the text: without a number for a category of the program's own, with it for
 * the system and generic categories.
 */
#include "runner/core/io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace runner {
namespace {

// An error of the program's own, as the terminal's outputs raise one.
class OwnCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "own"; }
  std::string message(int) const override { return "invalid data: what was wrong"; }
};

TEST(DescribeIoError, OwnErrorsCarryNoOsNumber) {
  // Static because an error_code refers to its category and does not copy it.
  static const OwnCategory own;
  EXPECT_EQ(describe_io_error(std::error_code(1, own)), "invalid data: what was wrong");
}

TEST(DescribeIoError, OsErrorsKeepTheirNumber) {
  const std::error_code broken_pipe(EPIPE, std::system_category());
  // The expected text is built from message(), since its wording differs between platforms.
  EXPECT_EQ(describe_io_error(broken_pipe),
            broken_pipe.message() + " (os error " + std::to_string(EPIPE) + ")");
  // make_error_code puts an errc in the generic category, which covers the second half of the
  // category test.
  const std::error_code io = std::make_error_code(std::errc::io_error);
  EXPECT_EQ(describe_io_error(io), io.message() + " (os error " + std::to_string(EIO) + ")");
}

}  // namespace
}  // namespace runner
