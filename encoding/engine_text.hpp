// The engine's text: every text inside the program is GB18030, written with code page
// 936's bytes for every character that code page has (so a GBK book keeps its bytes) and
// the GB18030 form of every other character, so that no character of a book is lost. A
// character is one byte (00..7F, and 80 for the euro sign), a pair (lead 81..FE, trail
// 40..7E or 80..FE) or four bytes (81..FE, 30..39, 81..FE, 30..39).
//
// This is the one codec between the engine's text and Unicode: UTF-8 comes in through
// utf8_to_engine, the pieces go out through engine_to_utf8, and what the user is shown or
// the file system is given goes through the shown_* forms.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "encoding/utf8.hpp"

namespace filefg {

// True when p[0..3] is a four-byte character (p has at least four bytes).
constexpr bool is_four_byte(const unsigned char* p) noexcept {
  return p[0] >= 0x81 && p[0] <= 0xFE && p[1] >= 0x30 && p[1] <= 0x39 && p[2] >= 0x81 &&
         p[2] <= 0xFE && p[3] >= 0x30 && p[3] <= 0x39;
}

// Writes the engine bytes of code point cp (U+0000..U+10FFFF, surrogates read as U+FFFD) to
// out, which has room for four; gives their number, 1, 2 or 4.
std::size_t engine_encode(char32_t cp, unsigned char* out) noexcept;

// Appends the engine bytes of cp.
void engine_append(std::string& out, char32_t cp);

// Reads the character at p (p < e) into cp and gives its length. A byte that begins no
// character, or a pair or four-byte form that stands for nothing, reads U+FFFD.
std::size_t engine_decode(const unsigned char* p, const unsigned char* e, char32_t& cp) noexcept;

// ---- UTF-8 in and out ----

// Counts a decoder keeps of what it met: malformed bytes (each read as U+FFFD) and zero
// bytes (kept as they are).
struct DecodeCounts {
  std::size_t bad = 0;
  std::size_t first_bad_at = static_cast<std::size_t>(-1);  // index in out of the first one
  std::size_t zeros = 0;
};

// The UTF-8 characters that begin in [p, p + n) appended to out as engine text; a malformed
// byte becomes U+FFFD, zero bytes are kept. Unless `final`, a sequence cut off by the end is
// left for the next call. Gives the number of bytes taken.
std::size_t utf8_to_engine_append(const char* p, std::size_t n, bool final, std::string& out,
                                  DecodeCounts& counts);

// The whole of utf8 as engine text.
std::string utf8_to_engine(std::string_view utf8);

// Engine text as UTF-8, appended to out: the pieces' text. What reads as no character
// becomes U+FFFD.
void engine_to_utf8(std::string_view text, std::string& out);

// Engine text as the user is shown it and as the file system is given it, in UTF-8 and in
// UTF-16, read the way Windows reads code page 936 (a lead byte takes any byte from 40 to FE
// with it): a byte or pair that stands for no character reads `none` ("?" as Windows shows
// it; the file system is given "？", which every system takes in a name). Zero bytes are kept.
std::string shown_utf8(std::string_view text, char32_t none = U'?');
std::u16string shown_utf16(std::string_view text, char32_t none = U'?');

// ---- Tables for decoders that look up every character of a book ----
//
// An engine form is a character's engine bytes as four bytes to be stored with memcpy, the
// ones past its length zero. Its length shows in its bytes: the second byte of a pair is a
// trail byte and the second and fourth of a four-byte form are digits, never zero.
inline constexpr std::uint32_t kFormSecond = std::endian::native == std::endian::little
                                                 ? 0x0000FF00u
                                                 : 0x00FF0000u;  // the second byte's bits
inline constexpr std::uint32_t kFormFourth =
    std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;
inline std::size_t engine_form_length(std::uint32_t form) noexcept {
  return 1 + ((form & kFormSecond) != 0) + 2 * ((form & kFormFourth) != 0);
}
// Whether all four forms are pairs.
inline bool engine_forms_pairs(std::uint32_t f0, std::uint32_t f1, std::uint32_t f2,
                               std::uint32_t f3) noexcept {
  return (((f0 & kFormSecond) != 0) & ((f1 & kFormSecond) != 0) & ((f2 & kFormSecond) != 0) &
          ((f3 & kFormSecond) != 0) & (((f0 | f1 | f2 | f3) & kFormFourth) == 0)) != 0;
}

// Stores four forms that are all pairs as eight bytes at w; false, storing nothing, when
// one of them is not a pair. No store waits for the length of the one before.
inline bool put_four_pairs(unsigned char* w, std::uint32_t f0, std::uint32_t f1, std::uint32_t f2,
                           std::uint32_t f3) noexcept {
  if (!engine_forms_pairs(f0, f1, f2, f3)) return false;
  std::memcpy(w, &f0, 4);
  std::memcpy(w + 2, &f1, 4);
  std::memcpy(w + 4, &f2, 4);
  std::memcpy(w + 6, &f3, 4);
  return true;
}

// The engine form of a code point (U+FFFD's for a surrogate).
std::uint32_t engine_form(char32_t cp) noexcept;

// The forms of the BMP code points, 0x10000 of them, as engine_encode writes them (a
// surrogate has U+FFFD's). Built on first use.
const std::uint32_t* engine_bmp_forms() noexcept;

}  // namespace filefg
