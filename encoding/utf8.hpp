// UTF-8, one character at a time, for every converter of the program, so that all of them
// read malformed input the same way: a byte that does not begin a well-formed character
// (overlong forms, encoded surrogates, values above U+10FFFF, a stray continuation byte, a
// sequence cut short) decodes to U+FFFD and is skipped by itself, so every such byte
// becomes one replacement character. Also the one UTF-8 encoder, and the quick UTF-8 test
// the encoding detector runs over whole blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace filefg {

// What a malformed byte or a character that cannot be read becomes.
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

// Writes the UTF-8 of cp (at most U+10FFFF) at w, which has room for four bytes; gives its
// length.
inline std::size_t encode_utf8(char32_t cp, unsigned char* w) noexcept {
  if (cp < 0x80) {
    w[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    w[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    w[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    w[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    w[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    w[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  w[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  w[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  w[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  w[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}

// Appends the UTF-8 of cp.
inline void append_utf8(std::string& out, char32_t cp) {
  unsigned char b[4];
  out.append(reinterpret_cast<const char*>(b), encode_utf8(cp, b));
}

// The quick UTF-8 test over buf[0..len) (no bytes at all for a length of 0 or less): the lead bytes
// C0..DF, E0..EF and F0..F4 ask for one, two and three bytes after them whose top two bits are
// 10; 80..BF and F5..FF never begin a character; a sequence cut off by the end of the buffer ends
// the test with yes. It is looser than the decoder (overlong forms and encoded surrogates pass), so
// a block it accepts needs no character-by-character look unless the decoder is to count them.
bool isutf8(const char* buf, std::int64_t len) noexcept;

}  // namespace filefg
