/*
 * Edits lists of environment variables and encodes the result as the block a Windows process start
 * takes. Overriding, removing, keeping and finding all match names through one comparison, whose
 * case rule the caller passes in; the editing functions work on their own copy of the base list
 * and return it. Encoding comes last: it converts names and values to UTF-16, sorts them by a
 * wider case folding than the matching uses, and joins them.
 */
#include "platform/child_environment.hpp"

#include <algorithm>

#include "platform/utf8.hpp"

namespace platform {
namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds ASCII letters only, byte by byte, so "Path" equals "PATH" but two cases of an accented
// letter stay different names.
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

// The upper case of one UTF-16 code unit, for ordering the block: ASCII and Latin-1 letters,
// which is what variable names hold in practice; other code units compare as they are.
char16_t upcase_code_unit(char16_t c) {
  // 0xF7 is the division sign, not a letter: subtracting 0x20 would turn it into the
  // multiplication sign, 0xD7.
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
    return static_cast<char16_t>(c - 0x20);
  }
  return c == 0xFF ? char16_t{0x178} : c;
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
    // No break after a match: if the base holds a name twice, both entries get the new value.
    for (auto& entry : base) {
      if (names_equal(entry.first, name, ignore_case)) {
        entry.second = value;
        replaced = true;
      }
    }
    if (!replaced) {
      // The new entry is searched by later overrides too, so A=1 then A=2 on an empty base leaves
      // one entry, A=2.
      base.emplace_back(name, value);
    }
  }
  return base;
}

EnvironmentEntries remove_environment_entries(EnvironmentEntries base,
                                              const std::vector<std::string>& names,
                                              bool ignore_case) {
  std::erase_if(base, [&](const auto& entry) {
    for (const std::string& name : names) {
      if (names_equal(entry.first, name, ignore_case)) {
        return true;
      }
    }
    return false;
  });
  return base;
}

EnvironmentEntries keep_environment_entries(EnvironmentEntries base,
                                            const std::vector<std::string>& names,
                                            bool ignore_case) {
  std::erase_if(base, [&](const auto& entry) {
    // With no names given this is true for every entry, so the result is empty.
    return std::none_of(names.begin(), names.end(), [&](const std::string& name) {
      return names_equal(entry.first, name, ignore_case);
    });
  });
  return base;
}

const std::string* find_environment_entry(const EnvironmentEntries& entries, std::string_view name,
                                          bool ignore_case) {
  for (const auto& entry : entries) {
    if (names_equal(entry.first, name, ignore_case)) {
      // Points into the caller's vector, so it lasts only until that entry is moved or destroyed;
      // the first match wins.
      return &entry.second;
    }
  }
  return nullptr;
}

std::u16string windows_environment_block(const EnvironmentEntries& entries) {
  std::vector<std::pair<std::u16string, std::u16string>> wide_entries;
  wide_entries.reserve(entries.size());
  for (const auto& [name, value] : entries) {
    wide_entries.emplace_back(wtf8_to_utf16(name), wtf8_to_utf16(value));
  }
  // Windows expects the block sorted by name without regard to case (some programs look names
  // up by bisecting it); stable, so equal names keep their order.
  std::stable_sort(wide_entries.begin(), wide_entries.end(), [](const auto& a, const auto& b) {
    // Folding up rather than down matters for "_" (0x5F): it sorts after "B" (0x42) but would come
    // before "b" (0x62).
    return std::lexicographical_compare(
        a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
        [](char16_t x, char16_t y) { return upcase_code_unit(x) < upcase_code_unit(y); });
  });
  std::u16string block;
  for (const auto& [name, value] : wide_entries) {
    block += name;
    block += u'=';
    block += value;
    block += u'\0';
  }
  // An empty block still needs its two terminating NULs.
  if (block.empty()) {
    block += u'\0';
  }
  // Closes the list after the last entry's own NUL: A=1 alone gives five units, the last two NUL.
  block += u'\0';
  return block;
}

}  // namespace platform
