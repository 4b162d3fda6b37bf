// The code-page tables a book is read through besides the engine's own: a GB18030 file's
// reading (code page 54936) and Big5's (code page 950). Every table is built once, on first
// use: the GB18030 ones from the data the program carries (gb18030_data.inc), the Big5 one
// from the platform's converter (platform/codepage.hpp), so the answers are the same on
// every system. Code page 936's own tables are in encoding/cp936.hpp.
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

// The code point of a Big5 pair (code page 950); 0 when it stands for nothing.
char16_t big5_decode_pair(unsigned char lead, unsigned char trail) noexcept;

// The engine forms (encoding/engine_text.hpp) of the Big5 pairs, by lead << 8 | trail for
// every two bytes; 0 for two bytes that are no pair, as big5_decode_pair tells (any whose
// first byte is below 81). Built on first use.
const std::uint32_t* big5_pair_forms() noexcept;

}  // namespace filefg
