/*
 * Finds and loads the description for the terminal the environment names.
 * choose_terminal_description drives the rest: it builds the directory list, takes the first
 * candidate file that exists, then reads and parses it. Failures come back as empty optionals,
 * without saying why. A file that is found but cannot be used does not resume the search in later
 * directories; only the built-in MSYS description is still considered.
 */
#include "terminal/terminfo_search.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/os_string.hpp"

namespace terminal {
namespace {

// Real descriptions stay below 32 KiB; anything far larger is not one.
constexpr std::uintmax_t max_description_size = 1024 * 1024;

// The first character of `name` (UTF-8) and its code point. A byte that cannot start a
// sequence, or a sequence cut short, counts as a character of its own.
std::pair<std::string_view, std::uint32_t> first_character(std::string_view name) {
  // `name` must not be empty; find_terminfo_file rejects that case before calling.
  const auto lead = static_cast<unsigned char>(name[0]);
  std::size_t length = 1;
  std::uint32_t code = lead;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    code = lead & 0x07u;
  }
  if (length > name.size()) {
    return {name.substr(0, 1), lead};
  }
  // Each further byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(name[i]) & 0x3Fu);
  }
  return {name.substr(0, length), code};
}

std::string lower_hex(std::uint32_t value) {
  std::string text;
  // The body runs at least once, so 0 gives "0". Digits come out lowest first and are inserted at
  // the front: 120 gives "8", then "78".
  do {
    text.insert(text.begin(), "0123456789abcdef"[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

bool directory_exists(const std::filesystem::path& path) {
  // Passing an error_code keeps the call from throwing; a path that cannot be examined counts as
  // not there.
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace

std::vector<std::filesystem::path> terminfo_directories(const platform::EnvReader& env) {
  std::vector<std::filesystem::path> directories;
  if (const auto terminfo = env("TERMINFO")) {
    directories.push_back(platform::path_from_os_string(*terminfo));
  }
  if (const auto dirs = env("TERMINFO_DIRS")) {
    std::string_view rest = *dirs;
    // Runs once more after the last colon, so "a:" gives a and the default directory, and a
    // variable that is set but empty gives just the default.
    while (true) {
      const auto colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      directories.push_back(
          platform::path_from_os_string(entry.empty() ? "/usr/share/terminfo" : entry));
      if (colon == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(colon + 1);
    }
    // A set TERMINFO_DIRS replaces the home and fixed directories instead of preceding them.
    return directories;
  }
  auto home = env("HOME");
  if (!home) {
    home = env("USERPROFILE");
  }
  if (home) {
    directories.push_back(platform::path_from_os_string(*home) / ".terminfo");
  }
  for (const char* fixed :
       {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"}) {
    directories.emplace_back(fixed);
  }
  return directories;
}

std::optional<std::filesystem::path> find_terminfo_file(
    std::string_view name, const std::vector<std::filesystem::path>& directories) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto [first, code] = first_character(name);
  const std::filesystem::path file = platform::path_from_os_string(name);
  for (const auto& directory : directories) {
    if (!directory_exists(directory)) {
      continue;
    }
    // For "xterm" these are x/xterm and 78/xterm; both are tried in one directory before moving to
    // the next.
    for (const auto& candidate : {directory / platform::path_from_os_string(first) / file,
                                  directory / lower_hex(code) / file}) {
      if (file_exists(candidate)) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

std::optional<TerminalDescription> read_terminfo_file(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The limit is applied before the buffer is allocated, so an oversized file costs no memory.
  if (error || size > max_description_size) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(size));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A short read, for instance when the file shrank after its size was taken, must not reach the
  // parser as zero-filled bytes.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    return std::nullopt;
  }
  return parse_terminfo(bytes);
}

std::optional<TerminalDescription> choose_terminal_description(const platform::EnvReader& env) {
  const auto term = env("TERM");
  // Without TERM the answer is nothing, even when MSYSCON is set.
  if (!term) {
    return std::nullopt;
  }
  if (const auto file = find_terminfo_file(*term, terminfo_directories(env))) {
    if (auto description = read_terminfo_file(*file)) {
      return description;
    }
  }
  // Also reached when the file exists but does not parse. An unset variable compares unequal to
  // the text.
  if (env("MSYSCON") == "mintty.exe") {
    return msys_terminal_description();
  }
  return std::nullopt;
}

}  // namespace terminal
