#include "platform/child_environment.hpp"

#include "platform/utf8.hpp"

namespace platform {
namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool names_equal(std::string_view a, std::string_view b, bool ignore_case) {
  if (!ignore_case) {
    return a == b;
  }
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool environment_names_equal(std::string_view a, std::string_view b) {
#ifdef _WIN32
  return names_equal(a, b, true);
#else
  return names_equal(a, b, false);
#endif
}

EnvironmentEntries apply_environment_overrides(EnvironmentEntries base,
                                               const EnvironmentEntries& overrides,
                                               bool ignore_case) {
  for (const auto& [name, value] : overrides) {
    bool replaced = false;
    for (auto& entry : base) {
      if (names_equal(entry.first, name, ignore_case)) {
        entry.second = value;
        replaced = true;
      }
    }
    if (!replaced) {
      base.emplace_back(name, value);
    }
  }
  return base;
}

const std::string* find_environment_entry(const EnvironmentEntries& entries, std::string_view name,
                                          bool ignore_case) {
  for (const auto& entry : entries) {
    if (names_equal(entry.first, name, ignore_case)) {
      return &entry.second;
    }
  }
  return nullptr;
}

std::u16string windows_environment_block(const EnvironmentEntries& entries) {
  std::u16string block;
  for (const auto& [name, value] : entries) {
    block += utf8_to_utf16(name);
    block += u'=';
    block += utf8_to_utf16(value);
    block += u'\0';
  }
  // An empty block still needs its two terminating NULs.
  if (block.empty()) {
    block += u'\0';
  }
  block += u'\0';
  return block;
}

}  // namespace platform
