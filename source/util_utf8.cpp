// UTF-8 -> UTF-16 -> code page 936, table-driven. The direct UTF-8 -> code page 936 pass
// decodes each character exactly as utf8_to_wide does and looks it up in the same encode
// table as wide_to_ansi, so the two roads give the same bytes for every input.
#include "source/util_utf8.hpp"

#include <cstdint>
#include <cstring>

#include "platform/cp936.hpp"
#include "platform/utf8.hpp"

namespace filefg {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The length of s up to its first zero byte.
std::size_t until_zero(const char* s, std::size_t n) {
  const void* z = std::memchr(s, 0, n);
  return z ? static_cast<std::size_t>(static_cast<const char*>(z) - s) : n;
}

// Converts [r, e) to code page 936 at w and returns the end of the output. w may lie inside
// the input, at or before r, as long as every character's output fits in the input it has
// consumed plus the slack w leaves: each character is read whole before anything of it is
// written, and the output of a character is never longer than its UTF-8 form, except a
// no-break space written as "&nbsp;" (2 bytes in, 6 out), for which the caller leaves
// 4 bytes of slack each. The input holds no zero byte.
template <bool Nbsp>
unsigned char* convert(const unsigned char* r, const unsigned char* e, unsigned char* w) {
  const std::uint16_t* enc = cp936_encode_table();
  while (r < e) {
    if (e - r >= 8) {
      std::uint64_t v;
      std::memcpy(&v, r, 8);
      if ((v & kHighBits) == 0) {  // eight ASCII bytes: loaded before they are stored
        std::memcpy(w, &v, 8);
        r += 8;
        w += 8;
        continue;
      }
    }
    if (*r < 0x80) {
      *w++ = *r++;
      continue;
    }
    char32_t cp;
    r += decode_utf8(r, e, cp);
    if (Nbsp && cp == 0xA0) {
      std::memcpy(w, "&nbsp;", 6);
      w += 6;
      continue;
    }
    const std::uint16_t g = cp < 0x10000 ? enc[cp] : 0;
    if (g == 0) {
      *w++ = '?';
    } else if (g < 0x100) {
      *w++ = static_cast<unsigned char>(g);
    } else {
      *w++ = static_cast<unsigned char>(g >> 8);
      *w++ = static_cast<unsigned char>(g & 0xFF);
    }
  }
  return w;
}

// Occurrences of the byte pair C2 A0 in [p, p + n).
std::size_t count_nbsp(const char* p, std::size_t n) {
  std::size_t count = 0;
  const char* end = p + n;
  while (p < end) {
    const void* hit = std::memchr(p, 0xC2, static_cast<std::size_t>(end - p));
    if (!hit) break;
    p = static_cast<const char*>(hit) + 1;
    if (p < end && static_cast<unsigned char>(*p) == 0xA0) {
      ++count;
      ++p;
    }
  }
  return count;
}

}  // namespace

std::u16string utf8_to_wide(std::string_view utf8) {
  const std::size_t n = until_zero(utf8.data(), utf8.size());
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

std::string utf8_to_ansi(std::string_view utf8) {
  const std::size_t n = until_zero(utf8.data(), utf8.size());
  std::string out;
  if (n == 0) return out;
  out.resize(n);  // code page 936 is never longer than UTF-8, character by character
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  auto* w = reinterpret_cast<unsigned char*>(out.data());
  auto* end = convert<false>(in, in + n, w);
  out.resize(static_cast<std::size_t>(end - w));
  return out;
}

void utf8_to_ansi_in_place(std::string& buf, std::size_t from, bool nbsp_as_entity) {
  if (from >= buf.size()) {
    buf.clear();
    return;
  }
  const std::size_t n = until_zero(buf.data() + from, buf.size() - from);
  buf.resize(from + n);
  std::size_t start = from;
  const std::size_t nbsp = nbsp_as_entity ? count_nbsp(buf.data() + from, n) : 0;
  if (nbsp != 0) {
    // Each "&nbsp;" is 4 bytes longer than the pair it replaces: move the text right by
    // that much so the output never overtakes the input still to be read.
    const std::size_t extra = 4 * nbsp;
    buf.resize(from + n + extra);
    std::memmove(buf.data() + from + extra, buf.data() + from, n);
    start = from + extra;
  }
  auto* base = reinterpret_cast<unsigned char*>(buf.data());
  unsigned char* end = nbsp_as_entity ? convert<true>(base + start, base + start + n, base)
                                      : convert<false>(base + start, base + start + n, base);
  buf.resize(static_cast<std::size_t>(end - base));
}

}  // namespace filefg
