#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using EnvironmentEntries = std::vector<std::pair<std::string, std::string>>;

// True when two variable names denote the same variable: byte-equal on POSIX, equal without
// regard to (ASCII) case on Windows.
bool environment_names_equal(std::string_view a, std::string_view b);

// `base` with `overrides` applied in order: a name already present (by
// environment_names_equal) gets the new value in its old place, a new name is appended.
EnvironmentEntries apply_environment_overrides(EnvironmentEntries base,
                                               const EnvironmentEntries& overrides,
                                               bool ignore_case);

// `base` without any entry named (by environment_names_equal) like one of `names`.
EnvironmentEntries remove_environment_entries(EnvironmentEntries base,
                                              const std::vector<std::string>& names,
                                              bool ignore_case);

// The entries of `base` named (by environment_names_equal) like one of `names`, in `base`'s order.
EnvironmentEntries keep_environment_entries(EnvironmentEntries base,
                                            const std::vector<std::string>& names,
                                            bool ignore_case);

// The value of `name` among `entries`, if present.
const std::string* find_environment_entry(const EnvironmentEntries& entries, std::string_view name,
                                          bool ignore_case);

// A UTF-16 Windows environment block ("NAME=value\0...\0\0") for CreateProcessW with
// CREATE_UNICODE_ENVIRONMENT, sorted as Windows documents it: by name, without regard to case,
// comparing upper-cased UTF-16 code units; equal names keep their order. Names and values are
// UTF-8, or generalised UTF-8 (utf16_to_wtf8) whose lone surrogates come back. Portable, so it is
// tested on every platform.
std::u16string windows_environment_block(const EnvironmentEntries& entries);

}  // namespace platform
