// The UTF-8 conversions of the loader: UTF-8 -> UTF-16 -> code page 936, the direct pass
// UTF-8 -> code page 936, UTF-8 -> engine text, and the loader's UTF-8 scan.
//
// The rules, the same for every function here:
// - Malformed input. The conversions decode with decode_utf8 (text/utf8.hpp): a byte that
//   does not begin a well-formed character (a stray continuation byte, C0, C1, F5..FF, an
//   overlong form, an encoded surrogate, a value above U+10FFFF, a sequence cut short) is
//   malformed by itself and becomes one U+FFFD; the next byte is read afresh.
// - U+FFFD and what the code page lacks. Code page 936 has no U+FFFD, so each malformed
//   byte reads "?" in code page 936, as does every character the code page lacks
//   (characters beyond the BMP among them). Engine text keeps every character, U+FFFD too.
// - Zero bytes. The code page 936 conversions end at the first zero byte (zero code unit);
//   the engine conversion keeps zero bytes and counts them; the scan takes them as ASCII.
// - Cut-off sequences. A sequence cut off by the end of the input converts as malformed
//   bytes, unless the engine conversion is told more input follows; the scan answers yes
//   for it.
// - No-break spaces. The pair C2 A0 is U+00A0, which code page 936 lacks ("?"). The loader
//   turns it into "&nbsp;" before converting (fixnbsp); the in-place forms do that in the
//   same pass when asked.
// - The scan is looser than the decoder: the lead bytes C0..DF, E0..EF and F0..F4 ask for
//   one, two and three bytes after them whose top two bits are 10; 80..BF and F5..FF never
//   begin a character. So overlong forms and encoded surrogates pass the scan and reach
//   the conversion, which reads them as malformed bytes.
//
// The scan is in util_utf8_scan.cpp, the conversions to code page 936 and engine text in
// util_utf8_convert.cpp, the UTF-16 loops in util_utf8_wide.cpp; the block steps the scan
// and the conversions share in util_utf8_steps.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filefg {

// UTF-8 decoded into UTF-16, up to the first zero byte; a four-byte character becomes a
// surrogate pair.
std::u16string utf8_to_wide(std::string_view utf8);

// UTF-16 encoded into code page 936, up to the first zero code unit.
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

// The loader's UTF-8 scan over buf[0..len), by the scan's rule above.
bool scan_utf8(const char* buf, std::size_t len) noexcept;

// The loader's step for a book without a byte-order mark, in one pass where it can: when
// scan_utf8 accepts the whole of buf (zero bytes and all), buf becomes
// utf8_to_ansi(fixnbsp(buf)) and the answer is true; otherwise buf is left as it was and
// the answer is false.
bool utf8_to_ansi_if_utf8(std::string& buf);

// Counts a decoder keeps of what it met: malformed bytes (each read as U+FFFD) and zero
// bytes (kept as they are).
struct DecodeCounts {
  std::size_t bad = 0;
  std::size_t first_bad_at = static_cast<std::size_t>(-1);  // index in out of the first one
  std::size_t zeros = 0;
};

// The lossless conversion: the UTF-8 characters that begin in [p, p + n) appended to out
// as engine text (platform/gb18030.hpp). Unless `final`, a sequence cut off by the end is
// left for the next call. Gives the number of bytes taken.
std::size_t utf8_to_engine_append(const char* p, std::size_t n, bool final, std::string& out,
                                  DecodeCounts& counts);

// The whole of utf8 as engine text.
std::string utf8_to_engine(std::string_view utf8);

}  // namespace filefg
