#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/env.hpp"
#include "terminal/terminfo.hpp"

namespace terminal {

// The directories searched for terminal descriptions, in order: TERMINFO; then each entry of
// TERMINFO_DIRS split at ':' (an empty entry is /usr/share/terminfo) or, when it is unset,
// ~/.terminfo (home from HOME, else USERPROFILE), /etc/terminfo, /lib/terminfo,
// /usr/share/terminfo and /boot/system/data/terminfo. Existence is not checked here.
std::vector<std::filesystem::path> terminfo_directories(const platform::EnvReader& env);

// The first existing file for terminal `name` among `directories` that exist: `<dir>/<c>/<name>`,
// then `<dir>/<hex>/<name>`, where c is the name's first character and hex its code in
// lower-case hexadecimal. Nothing for an empty name, or one that is "." or ".." or holds a path
// separator, since it could only name a file outside the database.
std::optional<std::filesystem::path> find_terminfo_file(
    std::string_view name, const std::vector<std::filesystem::path>& directories);

// Reads and parses a compiled description; nothing when the file cannot be read, is larger than
// any description can be, or does not parse.
std::optional<TerminalDescription> read_terminfo_file(const std::filesystem::path& path);

// The description colour output uses, chosen from the environment: the file found for TERM;
// else, when MSYSCON is "mintty.exe", the built-in MSYS description; else nothing (use the
// console's attributes).
std::optional<TerminalDescription> choose_terminal_description(const platform::EnvReader& env);

}  // namespace terminal
