// Decoding one UTF-8 character, shared by the path conversion and the loader's converter
// so that both read malformed input the same way: a byte that does not begin a well-formed
// character (overlong forms, encoded surrogates, values above U+10FFFF, a stray
// continuation byte, a sequence cut short) decodes to U+FFFD and is skipped by itself, so
// every such byte becomes one replacement character.
#pragma once

#include <cstddef>

namespace filefg {

inline constexpr char32_t kReplacementChar = 0xFFFD;

namespace utf8_detail {
constexpr bool cont(unsigned char c) noexcept {
  return (c & 0xC0) == 0x80;
}
}  // namespace utf8_detail

// Decodes the character at p (p < end) into cp and returns its length in bytes (1 to 4).
// A malformed byte gives U+FFFD and length 1.
inline std::size_t decode_utf8(const unsigned char* p, const unsigned char* end,
                               char32_t& cp) noexcept {
  using utf8_detail::cont;
  const unsigned char c = p[0];
  const std::ptrdiff_t left = end - p;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    if (left >= 2 && cont(p[1])) {
      cp = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
      return 2;
    }
  } else if (c >= 0xE0 && c <= 0xEF) {
    if (left >= 3 && cont(p[1]) && cont(p[2])) {
      // E0 needs A0..BF (no overlong form), ED needs 80..9F (no surrogate).
      const bool ok = (c == 0xE0) ? p[1] >= 0xA0 : (c == 0xED) ? p[1] <= 0x9F : true;
      if (ok) {
        cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
      }
    }
  } else if (c >= 0xF0 && c <= 0xF4) {
    if (left >= 4 && cont(p[1]) && cont(p[2]) && cont(p[3])) {
      // F0 needs 90..BF (no overlong form), F4 needs 80..8F (nothing above U+10FFFF).
      const bool ok = (c == 0xF0) ? p[1] >= 0x90 : (c == 0xF4) ? p[1] <= 0x8F : true;
      if (ok) {
        cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
             (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
      }
    }
  }
  cp = kReplacementChar;
  return 1;
}

}  // namespace filefg
