#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes `bytes` as UTF-8, replacing each maximal invalid subsequence (the Unicode Standard's
// recommended substitution practice) by one U+FFFD.
std::string repair_utf8(std::string_view bytes);

// UTF-16 <-> UTF-8 for the wide Windows calls. Lone surrogates become U+FFFD; invalid UTF-8 is
// repaired first. Portable, so it is tested on every platform.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// Same as utf16_to_utf8, but reports a lone surrogate as failure (an argument or variable
// that is "not valid Unicode").
bool utf16_to_utf8_strict(std::u16string_view text, std::string& out);

// Lossless UTF-16 -> generalised UTF-8 ("WTF-8"): a lone surrogate gets the three-byte form of
// its code unit (ED A0..BF 80..BF), a valid pair the four bytes of its code point. Any Windows
// wide string (a variable's value, a path) survives the trip; well-formed text is plain UTF-8.
std::string utf16_to_wtf8(std::u16string_view text);

// The exact inverse of utf16_to_wtf8; other invalid bytes become U+FFFD as in utf8_to_utf16.
std::u16string wtf8_to_utf16(std::string_view text);

// utf8_to_utf16 into a fixed buffer, for a crash handler that may not allocate: as much of the
// start of `text` as fits in `out`, never splitting a sequence or a surrogate pair. Returns the
// code units written and sets `used` to the bytes they came from (0 only when `text` is empty or
// `out` has fewer than two units).
std::size_t utf8_to_utf16_into(std::string_view text, std::span<char16_t> out,
                               std::size_t& used) noexcept;

// UTF-8 that arrives in pieces (one write after another) as UTF-16: a sequence cut by the end
// of a piece is kept and completed by the next piece; each maximal invalid subsequence becomes
// one U+FFFD, as in utf8_to_utf16.
class Utf8PieceDecoder {
 public:
  // The UTF-16 of everything up to the start of a sequence that the piece's end cuts short.
  std::u16string feed(std::string_view piece);
  // The end of the text: a sequence still held (one to three bytes) as one U+FFFD; empty when
  // none is. The decoder starts afresh.
  std::u16string finish();

 private:
  std::string m_pending;  // the cut sequence's first one to three bytes
};

}  // namespace platform
