// Code page 936 (GBK as Windows has it) <-> Unicode: the table the engine's text starts
// from (encoding/engine_text.hpp), and the narrow form of names the program reports. Gives
// Windows' answers for well-formed input: 80 <-> U+20AC, A1 A4 <-> U+00B7, and one "?" for
// each character the code page lacks. The tables are built once, on first use, from the
// platform's own converter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace filefg {

// The code page 936 bytes of one code point: a value below 0x100 is one byte, a larger
// value is lead << 8 | trail. 0 when the code page lacks the character (U+0000 maps to 0
// as well; callers never pass it).
std::uint16_t cp936_encode(char32_t cp) noexcept;

// The whole encode table: 0x10000 entries indexed by BMP code point, values as for
// cp936_encode. For converters that look up every character of a book.
const std::uint16_t* cp936_encode_table() noexcept;

// The code point of a double-byte character lead, trail; 0 when the pair maps to nothing.
char16_t cp936_decode_pair(unsigned char lead, unsigned char trail) noexcept;

// The code point of a single byte (ASCII and 80 -> U+20AC); 0 when it maps to nothing.
char16_t cp936_decode_byte(unsigned char b) noexcept;

// UTF-16 -> code page 936, "?" for each character the code page lacks (a surrogate pair
// counts as one character); *lossless, when given, tells whether there was none.
std::string wide_to_cp936(std::u16string_view wide, bool* lossless = nullptr);

// UTF-8 -> code page 936, "?" for each character the code page lacks and for each byte that
// is no UTF-8; *lossless, when given, tells whether there was none.
std::string utf8_to_cp936(std::string_view utf8, bool* lossless = nullptr);

}  // namespace filefg
