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

#include <cstddef>
#include <cstdint>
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

}  // namespace filefg
