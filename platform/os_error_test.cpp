/*
 * Checks that a condition gets its kind word through the generic category and through the process
 * one, and that the debug text keeps its layout.
 */
#include "platform/os_error.hpp"

#include <gtest/gtest.h>

#include "platform/process.hpp"

namespace platform {
namespace {

TEST(OsError, KindsAgreeAcrossCategories) {
  const std::error_code not_found = std::make_error_code(std::errc::no_such_file_or_directory);
  EXPECT_EQ(error_kind_name(not_found), "NotFound");
  EXPECT_EQ(error_kind_name(std::make_error_code(std::errc::file_exists)), "AlreadyExists");
  EXPECT_EQ(error_kind_name(std::make_error_code(std::errc::permission_denied)),
            "PermissionDenied");
  EXPECT_EQ(error_kind_name(std::make_error_code(std::errc::address_in_use)), "AddrInUse");
  EXPECT_EQ(error_kind_name(make_error_code(ProcessErrc::ProgramNotFound)), "NotFound");
}

TEST(OsError, DebugStringShowsCodeKindAndText) {
  // The value 1 is also EPERM, which the errno table calls "PermissionDenied"; getting "NotFound"
  // shows that the category was taken into account, not just the number.
  EXPECT_EQ(debug_string(make_error_code(ProcessErrc::ProgramNotFound)),
            "error 1 (NotFound): program not found");
  // The system's own text varies by platform; its code and kind do not.
#ifdef _WIN32
  const std::error_code system_not_found(2, std::system_category());  // ERROR_FILE_NOT_FOUND
  // rfind with position 0 can match only at the start, so this compares the prefix and leaves the
  // system's text free.
  EXPECT_EQ(debug_string(system_not_found).rfind("error 2 (NotFound): ", 0), 0u);
#else
  const std::error_code system_not_found(ENOENT, std::system_category());
  EXPECT_EQ(debug_string(system_not_found),
            "error " + std::to_string(ENOENT) + " (NotFound): No such file or directory");
#endif
}

}  // namespace
}  // namespace platform
