// UTF-8 to UTF-16 and UTF-16 to code page 936, one character at a time: the two-step road
// that the direct conversion in util_utf8_convert.cpp must agree with byte for byte.
#include <cstring>

#include "platform/cp936.hpp"
#include "source/util_utf8.hpp"
#include "text/utf8.hpp"

namespace filefg {

std::u16string utf8_to_wide(std::string_view utf8) {
  const void* z = std::memchr(utf8.data(), 0, utf8.size());
  const std::size_t n =
      z ? static_cast<std::size_t>(static_cast<const char*>(z) - utf8.data()) : utf8.size();
  std::u16string out;
  if (n == 0) return out;
  out.resize(n);  // one code unit per byte at most: a four-byte character gives two
  const auto* r = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* e = r + n;
  char16_t* w = out.data();
  while (r < e) {
    if (*r < 0x80) {
      *w++ = *r++;
      continue;
    }
    char32_t cp;
    r += decode_utf8(r, e, cp);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *w++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *w++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *w++ = static_cast<char16_t>(cp);
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

std::string wide_to_ansi(std::u16string_view wide) {
  std::size_t n = 0;
  while (n < wide.size() && wide[n] != 0) ++n;
  if (n == 0) return {};
  return wide_to_cp936(wide.substr(0, n));
}

}  // namespace filefg
