/*
 * Turns an error code into a kind word that does not depend on the platform, and into a one-line
 * debug text. The category picks the route: system codes go to the per-platform functions, generic
 * codes to the errno table, and other categories are first mapped to their default error
 * condition. The debug text joins the number, that kind word and the message.
 */
#include "platform/os_error.hpp"

#include <cerrno>

#include "platform/os_error_detail.hpp"

namespace platform {
namespace detail {

std::string_view errno_kind_name(int value) {
  // std::errc enumerators carry the values of the errno macros, so one switch serves both raw
  // errno values and generic conditions.
  switch (static_cast<std::errc>(value)) {
    case std::errc::no_such_file_or_directory:
      return "NotFound";
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return "PermissionDenied";
    case std::errc::file_exists:
      return "AlreadyExists";
    case std::errc::broken_pipe:
      return "BrokenPipe";
    case std::errc::invalid_argument:
      return "InvalidInput";
    case std::errc::timed_out:
      return "TimedOut";
    case std::errc::interrupted:
      return "Interrupted";
    // EWOULDBLOCK has the same number as EAGAIN on common systems, where a second case for it
    // would not compile.
    case std::errc::resource_unavailable_try_again:
      return "WouldBlock";
    case std::errc::address_in_use:
      return "AddrInUse";
    case std::errc::not_a_directory:
      return "NotADirectory";
    case std::errc::is_a_directory:
      return "IsADirectory";
    case std::errc::directory_not_empty:
      return "DirectoryNotEmpty";
    case std::errc::not_enough_memory:
      return "OutOfMemory";
    case std::errc::no_space_on_device:
      return "StorageFull";
    case std::errc::read_only_file_system:
      return "ReadOnlyFilesystem";
    case std::errc::filename_too_long:
      return "InvalidFilename";
    case std::errc::function_not_supported:
    case std::errc::not_supported:
      return "Unsupported";
    default:
      return "Other";
  }
}

}  // namespace detail

std::string_view error_kind_name(const std::error_code& error) {
  // The number alone is ambiguous on Windows: 5 is ERROR_ACCESS_DENIED as a system code but EIO as
  // a generic one.
  if (error.category() == std::system_category()) {
    return detail::system_kind_name(error.value());
  }
  if (error.category() == std::generic_category()) {
    return detail::errno_kind_name(error.value());
  }
  // Our own categories (such as "program not found") say which generic condition they mean.
  const std::error_condition condition = error.default_error_condition();
  // A category that defines no mapping returns a condition in itself, which ends as "Other" below.
  if (condition.category() == std::generic_category()) {
    return detail::errno_kind_name(condition.value());
  }
  return "Other";
}

std::string debug_string(const std::error_code& error) {
  const std::string text = error.category() == std::system_category()
                               ? detail::system_message(error.value())
                               : error.message();
  std::string out = "error ";
  out += std::to_string(error.value());
  out += " (";
  out += error_kind_name(error);
  out += "): ";
  out += text;
  return out;
}

}  // namespace platform
