/*
 * Turns a program name into the path to start, and cuts a PATH-like value into directories to
 * search. Whether a file exists is asked only through the caller's `exists`. Empty entries survive
 * the split; the search drops them.
 */
#include "platform/program_search.hpp"

#include <string>

#include "platform/os_string.hpp"

namespace platform {
namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) {
    return false;
  }
  // The size check above keeps this subtraction from wrapping.
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // Folds ASCII letters only, so the locale plays no part.
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(tail[i]) != lower(suffix[i])) {
      return false;
    }
  }
  return true;
}

std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path out = path;
  // Unlike `/`, `+=` adds no directory separator: "bin/tool" becomes "bin/tool.exe".
  out += path_from_os_string(suffix);
  return out;
}

}  // namespace

std::string_view executable_suffix() {
#ifdef _WIN32
  return ".exe";
#else
  return "";
#endif
}

std::optional<std::filesystem::path> resolve_program(
    const std::filesystem::path& program, std::string_view suffix,
    const std::vector<std::filesystem::path>& search_dirs,
    const std::function<bool(const std::filesystem::path&)>& exists) {
  if (program.has_parent_path()) {
    if (suffix.empty() || ends_with_ignoring_case(os_string_of(program), suffix)) {
      return program;
    }
    const std::filesystem::path suffixed = with_suffix(program, suffix);
    return exists(suffixed) ? suffixed : program;
  }
  // Any dot counts: "tool.v2" is looked for without the suffix.
  const bool add_suffix = os_string_of(program).find('.') == std::string::npos;
  for (const std::filesystem::path& dir : search_dirs) {
    if (dir.empty()) {
      continue;
    }
    const std::filesystem::path candidate =
        add_suffix ? with_suffix(dir / program, suffix) : dir / program;
    if (exists(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> split_search_path(std::string_view value, char separator) {
  std::vector<std::filesystem::path> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = value.find(separator, start);
    // For the last piece `end` is npos, and substr cuts the oversized count to what remains. So
    // "a;;b" gives "a", "", "b", and an empty value gives one empty path.
    const std::string_view piece = value.substr(start, end - start);
    out.push_back(path_from_os_string(piece));
    if (end == std::string_view::npos) {
      return out;
    }
    start = end + 1;
  }
}

}  // namespace platform
