// The code-page conversions of the loader: UTF-8 -> UTF-16 -> code page 936.
//
// Malformed UTF-8 (it reaches the converter after a byte-order mark, or in the forms the
// loader's scan lets pass: overlong forms, encoded surrogates, a sequence cut off by the
// end) is read one byte at a time: each byte that does not begin a well-formed character
// becomes U+FFFD, which code page 936 lacks, so it reads "?" in the result.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filefg {

// Standard UTF-8 decoded into UTF-16, up to the first zero byte. A malformed byte decodes
// to U+FFFD; a four-byte character becomes a surrogate pair.
std::u16string utf8_to_wide(std::string_view utf8);

// UTF-16 encoded into code page 936 up to the first zero code unit; "?" for each character
// the code page lacks.
std::string wide_to_ansi(std::u16string_view wide);

// wide_to_ansi(utf8_to_wide(utf8)), computed in one table-driven pass without the UTF-16
// copy.
std::string utf8_to_ansi(std::string_view utf8);

// The same conversion done inside buf, for a whole book without a second copy of it: the
// UTF-8 text buf[from..] (up to its first zero byte) is replaced by its code page 936 form,
// and the bytes before `from` (a byte-order mark) are dropped. With nbsp_as_entity every
// byte pair C2 A0 becomes "&nbsp;" first, giving exactly utf8_to_ansi(fixnbsp(text)).
// Only where an "&nbsp;" would overtake the text still to be read (too few characters
// before it came out shorter) is the rest converted into a new buffer that takes buf's
// place.
void utf8_to_ansi_in_place(std::string& buf, std::size_t from, bool nbsp_as_entity);

// The loader's UTF-8 scan over buf[0..len): the lead bytes C0..DF, E0..EF and F0..F4 ask
// for one, two and three bytes after them whose top two bits are 10; 80..BF and F5..FF
// never begin a character (so overlong forms and encoded surrogates pass). A sequence cut
// off by the end of the buffer ends the scan with yes.
bool scan_utf8(const char* buf, std::size_t len) noexcept;

// The loader's step for a book without a byte-order mark, in one pass where it can: when
// scan_utf8 accepts the whole of buf (zero bytes and all), buf becomes
// utf8_to_ansi(fixnbsp(buf)) and the answer is true; otherwise buf is left as it was and
// the answer is false.
bool utf8_to_ansi_if_utf8(std::string& buf);

// Counts a decoder keeps of what it met: bytes that began no character (each read as
// U+FFFD) and zero bytes (kept as they are).
struct DecodeCounts {
  std::size_t bad = 0;
  std::size_t first_bad_at = static_cast<std::size_t>(-1);  // index in out of the first one
  std::size_t zeros = 0;
};

// The lossless conversion: the UTF-8 characters that begin in [p, p + n) appended to out
// as engine text (platform/gb18030.hpp): every character kept, each malformed byte one
// U+FFFD, zero bytes kept. Unless `final`, a sequence cut off by the end is left for the
// next call. Gives the number of bytes taken.
std::size_t utf8_to_engine_append(const char* p, std::size_t n, bool final, std::string& out,
                                  DecodeCounts& counts);

// The whole of utf8 as engine text.
std::string utf8_to_engine(std::string_view utf8);

}  // namespace filefg
