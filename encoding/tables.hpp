// The code-page tables a book is read through besides the engine's own: a GB18030 file's
// reading (code page 54936), Big5's (code page 950 with the Hong Kong extension) and
// Windows-1252's. Every table is built once, on first use: the GB18030 ones from the data
// the program carries (gb18030_data.inc), the Big5 one from the platform's converter
// (platform/codepage.hpp) and the data the program carries (big5_hkscs_data.inc),
// Windows-1252's from the program's own list, so the answers are the same on every system.
// Code page 936's own tables are in encoding/cp936.hpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace filefg {

// The GB18030 reading of the character at p (p < e), as a GB18030 file means it; its
// length, and cp = U+FFFD for a byte that begins no character.
std::size_t gb18030_decode(const unsigned char* p, const unsigned char* e, char32_t& cp) noexcept;

// Whether the pair lead, trail means in a GB18030 file what it means in the engine's text,
// so that it can be taken over byte for byte.
bool gb18030_pair_same(unsigned char lead, unsigned char trail) noexcept;

// The code point of a Big5 pair; 0 when it stands for nothing, and for the four pairs that
// stand for two characters (big5_pair_sequence). A pair reads:
// 1. as code page 950 reads it, where that is a character and not a private-use one (every
//    pair of plain Big5, with the ETEN pairs F9D6..F9FE: as before the extension);
// 2. otherwise as HKSCS-2008 reads it (the rows 87..A0 and FA..FE, and the ETEN symbols,
//    kana and Cyrillic letters of C6A1..C8D3 that code page 950 leaves to the user);
// 3. otherwise, in the rows code page 950 leaves to the user (81..A0, C6A1..C8FE, FA..FE),
//    as the private-use character Windows reads it as, so that no pair is lost.
char32_t big5_decode_pair(unsigned char lead, unsigned char trail) noexcept;

// The two characters of a Big5 pair that stands for a letter and its combining mark
// (HKSCS 88 62, 88 64, 88 A3, 88 A5: Ê̄ Ê̌ ê̄ ê̌); false for any other pair.
bool big5_pair_sequence(unsigned char lead, unsigned char trail, char32_t out[2]) noexcept;

// Whether a pair lies in the rows code page 950 leaves to the user (81..A0, C6A1..C8FE,
// FA..FE), where the extensions put their characters.
bool big5_user_row(unsigned char lead, unsigned char trail) noexcept;

// Whether a code point is a private-use one of the BMP, as the user-defined pairs of a
// legacy code page read.
constexpr bool is_private_use(char32_t cp) noexcept {
  return cp >= 0xE000 && cp <= 0xF8FF;
}

// The engine forms (encoding/engine_text.hpp) of the Big5 pairs, by lead << 8 | trail for
// every two bytes; 0 for two bytes that are no pair, as big5_decode_pair tells (any whose
// first byte is below 81), and for the pairs of two characters. Built on first use.
const std::uint32_t* big5_pair_forms() noexcept;

// The code point of a byte of Windows-1252 (code page 1252): ISO-8859-1 but for 80..9F,
// which hold the euro sign, quotation marks, dashes and a few letters; the five bytes the
// code page leaves undefined (81, 8D, 8F, 90, 9D) read as the C1 controls of the same
// number, as Windows reads them, so that no byte is lost. Never 0 but for byte 0.
char16_t windows1252_decode(unsigned char b) noexcept;

// The engine forms of the 256 bytes of Windows-1252. Built on first use.
const std::uint32_t* windows1252_forms() noexcept;

}  // namespace filefg
