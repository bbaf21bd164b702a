/*
 * Checks and repairs UTF-8, converts between it and UTF-16 in both directions, and decodes UTF-8
 * that arrives in pieces. All reading of UTF-8 goes through sequence_at, whose signed result
 * carries both the verdict and the distance to advance, so validation, repair and conversion agree
 * on where an invalid run ends. All reading of UTF-16 goes through utf16_to_utf8_impl, where a
 * LoneSurrogate value selects what an unpaired unit becomes. The free functions share no mutable
 * state; Utf8PieceDecoder alone holds bytes between calls, so pieces must be fed in text order,
 * with finish last.
 */
#include "platform/utf8.hpp"

#include <array>
#include <cstdint>

namespace platform {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `i`, or of the maximal invalid subsequence there
// (returned negated). Follows the table of well-formed byte sequences: the second byte's range
// depends on the lead byte, which is what makes a truncated sequence one maximal subpart.
// With `surrogates`, the three-byte forms of U+D800..U+DFFF count as well formed too (the
// generalised UTF-8 that carries lone surrogates).
int sequence_at(std::string_view s, std::size_t i, char32_t& cp, bool surrogates = false) {
  // Needs i < s.size(). Where char is signed, a byte such as 0xC3 would be negative without the
  // cast and pass for ASCII.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  int need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0Fu;
    // A smaller second byte would spell a value below U+0800, which has a shorter form.
    if (b0 == 0xE0)
      lo = 0xA0;
    // ED A0 and up would spell U+D800..U+DFFF.
    if (b0 == 0xED && !surrogates)
      hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07u;
    // The same overlong rule for values below U+10000; the F4 limit below stops at U+10FFFF.
    if (b0 == 0xF0)
      lo = 0x90;
    if (b0 == 0xF4)
      hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + static_cast<std::size_t>(k) >= s.size()) {
      // The lead and k - 1 continuation bytes were right, so k bytes form the invalid run. For E2
      // 82 'z' this is -2, and 'z' is read afresh as a possible lead.
      return -k;
    }
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) {
      return -k;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3Fu);
  }
  return need + 1;
}

// The code point at `i`, or U+FFFD for the maximal invalid subsequence there; `i` moves past it.
char32_t next_code_point(std::string_view s, std::size_t& i, bool surrogates = false) noexcept {
  char32_t cp = 0;
  const int n = sequence_at(s, i, cp, surrogates);
  // The length is never zero, so loops that advance by it always end.
  i += static_cast<std::size_t>(n < 0 ? -n : n);
  return n < 0 ? char32_t{0xFFFD} : cp;
}

// `cp` as UTF-16: one unit, or a surrogate pair; how many of `units` it took.
std::size_t utf16_units(char32_t cp, std::array<char16_t, 2>& units) noexcept {
  if (cp < 0x10000) {
    units[0] = static_cast<char16_t>(cp);
    return 1;
  }
  // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give DE00.
  cp -= 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

// Surrogate values are not rejected here; LoneSurrogate::Keep relies on that to get their
// three-byte form.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

enum class LoneSurrogate { Replace, Fail, Keep };

bool utf16_to_utf8_impl(std::u16string_view text, std::string& out, LoneSurrogate lone) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      append_utf8(out, cp);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF && lone != LoneSurrogate::Keep) {
      if (lone == LoneSurrogate::Fail) {
        // `out` keeps the text converted before the lone surrogate.
        return false;
      }
      out.append(replacement);
    } else {
      append_utf8(out, u);
    }
  }
  return true;
}

std::u16string to_utf16(std::string_view text, bool surrogates) {
  std::u16string out;
  // Enough for any input: no sequence yields more units than it has bytes.
  out.reserve(text.size());
  std::array<char16_t, 2> units{};
  for (std::size_t i = 0; i < text.size();) {
    // utf16_units fills the array before append runs, and data() stays the same pointer, so the
    // argument order does not matter.
    out.append(units.data(), utf16_units(next_code_point(text, i, surrogates), units));
  }
  return out;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i, cp);
    if (n < 0) {
      return false;
    }
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i, cp);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append(replacement);
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) { return to_utf16(text, false); }

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  utf16_to_utf8_impl(text, out, LoneSurrogate::Replace);
  return out;
}

bool utf16_to_utf8_strict(std::u16string_view text, std::string& out) {
  return utf16_to_utf8_impl(text, out, LoneSurrogate::Fail);
}

std::string utf16_to_wtf8(std::u16string_view text) {
  std::string out;
  utf16_to_utf8_impl(text, out, LoneSurrogate::Keep);
  return out;
}

std::u16string wtf8_to_utf16(std::string_view text) { return to_utf16(text, true); }

std::size_t utf8_to_utf16_into(std::string_view text, std::span<char16_t> out,
                               std::size_t& used) noexcept {
  std::size_t written = 0;
  used = 0;
  std::array<char16_t, 2> units{};
  // Room for a pair is required before decoding, because next_code_point already moves `used`.
  // With three units, "abc" therefore stops after "ab".
  while (used < text.size() && written + 2 <= out.size()) {
    const std::size_t count = utf16_units(next_code_point(text, used), units);
    for (std::size_t k = 0; k < count; ++k) {
      out[written++] = units[k];
    }
  }
  return written;
}

std::u16string Utf8PieceDecoder::feed(std::string_view piece) {
  std::string text = std::move(m_pending);
  text.append(piece);
  std::size_t complete = text.size();
  char32_t cp = 0;
  for (std::size_t i = 0; i < text.size();) {
    const int n = sequence_at(text, i, cp);
    if (n > 0) {
      i += static_cast<std::size_t>(n);
      continue;
    }
    // Invalid because the text ends, not because of a wrong byte: a valid lead whose every
    // byte so far is right. The next piece may complete it.
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto length = static_cast<std::size_t>(-n);
    // A wrong byte would lie inside the text, so a run reaching its end was merely cut. E2 82 is
    // held; E0 80 gives a run of one byte and is replaced at once.
    if (lead >= 0xC2 && lead <= 0xF4 && i + length == text.size()) {
      complete = i;
      break;
    }
    i += length;
  }
  m_pending = text.substr(complete);
  return utf8_to_utf16(std::string_view(text).substr(0, complete));
}

std::u16string Utf8PieceDecoder::finish() {
  const std::string held = std::move(m_pending);
  // A moved-from string has an unspecified value, so it is cleared explicitly for the next text.
  m_pending.clear();
  return held.empty() ? std::u16string() : std::u16string(1, u'\uFFFD');
}

}  // namespace platform
