#include "runner/core/io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace runner {
namespace {

TEST(DescribeIoError, OwnErrorsCarryNoOsNumber) {
  EXPECT_EQ(describe_io_error(IoError::UnexpandableCapability),
            "invalid data: a terminal capability string cannot be expanded");
}

TEST(DescribeIoError, OsErrorsKeepTheirNumber) {
  const std::error_code broken_pipe(EPIPE, std::system_category());
  EXPECT_EQ(describe_io_error(broken_pipe),
            broken_pipe.message() + " (os error " + std::to_string(EPIPE) + ")");
}

TEST(IoError, IsNoOsErrorOfTheSameValue) {
  const std::error_code own = IoError::UnexpandableCapability;
  EXPECT_NE(own, std::error_code(own.value(), std::system_category()));
  EXPECT_NE(own, std::errc::invalid_argument);
}

}  // namespace
}  // namespace runner
