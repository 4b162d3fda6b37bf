// The engine's text: code page 936 for every character that code page has, byte for byte
// as before, and the GB18030 form of every other character, so that no character of a
// book is lost. A character is one byte (00..7F, and 80 for the euro sign), a pair (lead
// 81..FE, trail 40..7E or 80..FE) or four bytes (81..FE, 30..39, 81..FE, 30..39).
//
// Also the readings of the two legacy code pages a book may come in besides code page
// 936: GB18030 files and Big5 (code page 950) files. Every table is built once: the GB18030
// ones from the data the program carries, the Big5 one from the platform's converter
// (platform/codepage.hpp).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace filefg {

inline constexpr char32_t kBadChar = 0xFFFD;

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

// Engine text as UTF-8, appended to out.
void engine_to_utf8(std::string_view text, std::string& out);

// The GB18030 reading of the character at p (p < e), as a GB18030 file means it; its
// length, and cp = U+FFFD for a byte that begins no character.
std::size_t gb18030_decode(const unsigned char* p, const unsigned char* e, char32_t& cp) noexcept;

// Whether the pair lead, trail means in a GB18030 file what it means in the engine's text,
// so that it can be taken over byte for byte.
bool gb18030_pair_same(unsigned char lead, unsigned char trail) noexcept;

// The code point of a Big5 pair (code page 950); 0 when it stands for nothing.
char16_t big5_decode_pair(unsigned char lead, unsigned char trail) noexcept;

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

// The forms of the BMP code points, 0x10000 of them, as engine_encode writes them (a
// surrogate has U+FFFD's). Built on first use.
const std::uint32_t* engine_bmp_forms() noexcept;

// The forms of the Big5 pairs, by lead << 8 | trail for every two bytes; 0 for two bytes
// that are no pair, as big5_decode_pair tells (any whose first byte is below 81). Built on
// first use.
const std::uint32_t* big5_pair_forms() noexcept;

}  // namespace filefg
