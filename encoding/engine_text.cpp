// The engine's text to and from Unicode: the encoder and decoder over the tables of
// encoding/gb18030_tables.hpp, the pieces' UTF-8, and the forms the user is shown.
#include "encoding/engine_text.hpp"

#include <algorithm>
#include <memory>

#include "encoding/cp936.hpp"
#include "encoding/gb18030_tables.hpp"
#include "encoding/utf8.hpp"

namespace filefg {

using namespace gb18030;

namespace {

// The UTF-8 of each engine pair, by lead << 8 | trail for every two bytes: up to three bytes
// as they are to be stored, then their number in the fourth byte; 0 for two bytes that are
// no mapped pair. Built when text is first written in UTF-8.
const std::uint32_t* pair_utf8() {
  static const std::unique_ptr<std::uint32_t[]> table = [] {
    const Tables& t = tables();
    auto f = std::make_unique<std::uint32_t[]>(0x10000);  // zero-filled
    for (unsigned l = 0x81; l <= 0xFE; ++l)
      for (unsigned tr = 0x40; tr <= 0xFE; ++tr) {
        if (!is_trail(tr)) continue;
        const char16_t u = t.dec2[pair_index(l, tr)];
        if (u == 0) continue;
        unsigned char b[4] = {0, 0, 0, 0};
        b[3] = static_cast<unsigned char>(encode_utf8(u, b));
        std::memcpy(&f[(l << 8) | tr], b, 4);
      }
    return f;
  }();
  return table.get();
}

// The length byte of a pair_utf8 entry.
constexpr std::uint32_t kUtf8Length = kFormFourth;
inline std::size_t utf8_length(std::uint32_t packed) {
  return std::endian::native == std::endian::little ? packed >> 24 : packed & 0xFF;
}

}  // namespace

std::size_t engine_encode(char32_t cp, unsigned char* out) noexcept {
  if (cp < 0x80) {
    out[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  std::uint32_t code;
  if (cp >= 0x10000) {
    code = cp <= 0x10FFFF ? four_code(kSupplementaryBase + (cp - 0x10000)) : 0;
  } else {
    code = tables().enc[cp];
  }
  if (code == 0) code = tables().enc[kReplacementChar];
  if (code < 0x100) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  if (code < 0x10000) {
    out[0] = static_cast<unsigned char>(code >> 8);
    out[1] = static_cast<unsigned char>(code);
    return 2;
  }
  out[0] = static_cast<unsigned char>(code >> 24);
  out[1] = static_cast<unsigned char>(code >> 16);
  out[2] = static_cast<unsigned char>(code >> 8);
  out[3] = static_cast<unsigned char>(code);
  return 4;
}

void engine_append(std::string& out, char32_t cp) {
  unsigned char b[4];
  out.append(reinterpret_cast<const char*>(b), engine_encode(cp, b));
}

std::size_t engine_decode(const unsigned char* p, const unsigned char* e, char32_t& cp) noexcept {
  const Tables& t = tables();
  return gb18030::decode(
      p, e, cp, [&](unsigned lead, unsigned trail) { return t.dec2[pair_index(lead, trail)]; },
      [&](std::uint32_t n) -> char32_t {
        if (n < kFourBmp) return t.dec4[n];
        if (n >= kBeyondUnicode)
          return n - kBeyondUnicode < t.beyond.size() ? t.beyond[n - kBeyondUnicode] : 0;
        return supplementary(n);
      },
      [](unsigned char c) { return char32_t{cp936_decode_byte(c)}; });
}

std::uint32_t engine_form(char32_t cp) noexcept {
  unsigned char b[4] = {0, 0, 0, 0};
  engine_encode(cp, b);
  std::uint32_t form;
  std::memcpy(&form, b, 4);
  return form;
}

const std::uint32_t* engine_bmp_forms() noexcept {
  static const std::unique_ptr<std::uint32_t[]> forms = [] {
    auto f = std::make_unique<std::uint32_t[]>(0x10000);
    for (char32_t cp = 0; cp < 0x10000; ++cp) f[cp] = engine_form(cp);
    return f;
  }();
  return forms.get();
}

namespace {

// Converts the characters of engine text that begin in [p, stop) to UTF-8 at w, reading
// up to e (a character may run past stop); w has room for three bytes for each byte read
// and eight more.
unsigned char* utf8_stretch(const unsigned char*& pp, const unsigned char* stop,
                            const unsigned char* e, unsigned char* w) {
  const std::uint32_t* pairs = pair_utf8();
  // Three bytes each: the length bytes of all four are 3 (no other length has both bits).
  constexpr std::uint32_t kThree = std::endian::native == std::endian::little ? 3u << 24 : 3u;
  const unsigned char* p = pp;
  while (p < stop) {
    const unsigned c = *p;
    if (c < 0x80) {
      // ASCII runs, eight bytes at a time while they last.
      while (stop - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        if (v & 0x8080808080808080ull) break;
        std::memcpy(w, &v, 8);
        p += 8;
        w += 8;
      }
      while (p < stop && *p < 0x80) *w++ = *p++;
      continue;
    }
    // Four pairs at a time while all four are three bytes in UTF-8 (Chinese text), so that
    // no store waits for the length of the one before; each store's fourth byte is
    // overwritten by the next.
    if (stop - p >= 8) {
      bool any = false;
      while (stop - p >= 8) {
        const std::uint32_t u0 = pairs[(unsigned(p[0]) << 8) | p[1]],
                            u1 = pairs[(unsigned(p[2]) << 8) | p[3]],
                            u2 = pairs[(unsigned(p[4]) << 8) | p[5]],
                            u3 = pairs[(unsigned(p[6]) << 8) | p[7]];
        if ((u0 & u1 & u2 & u3 & kUtf8Length) != kThree) break;
        std::memcpy(w, &u0, 4);
        std::memcpy(w + 3, &u1, 4);
        std::memcpy(w + 6, &u2, 4);
        std::memcpy(w + 9, &u3, 4);
        p += 8;
        w += 12;
        any = true;
      }
      if (any) continue;
    }
    if (e - p >= 2) {
      const std::uint32_t packed = pairs[(c << 8) | p[1]];
      if (packed != 0) {
        std::memcpy(w, &packed, 4);
        w += utf8_length(packed);
        p += 2;
        continue;
      }
    }
    char32_t cp;
    p += engine_decode(p, e, cp);
    w += encode_utf8(cp, w);
  }
  pp = p;
  return w;
}

}  // namespace

void engine_to_utf8(std::string_view text, std::string& out) {
  // A part at a time into a buffer with room for the most a part can give, then appended:
  // the output is never filled with anything but what it keeps.
  constexpr std::size_t kPart = 4096;
  unsigned char buf[3 * (kPart + 3) + 16];
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* e = p + text.size();
  while (p < e) {
    const unsigned char* stop = p + std::min<std::size_t>(kPart, static_cast<std::size_t>(e - p));
    unsigned char* w = utf8_stretch(p, stop, e, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(w - buf));
  }
}

namespace {

// Calls put(code point) for each character of engine text as the user is shown it: a lead
// byte takes any byte from 40 to FE with it, as Windows reads code page 936, and what
// stands for no character reads "?".
template <typename Put>
void shown_each(std::string_view text, Put put, char32_t none = '?') {
  const Tables& t = tables();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* e = p + text.size();
  while (p < e) {
    const unsigned c = *p;
    if (c < 0x80) {
      put(char32_t(c));
      ++p;
    } else if (is_lead(c) && e - p >= 2 && p[1] >= 0x40 && p[1] <= 0xFE) {
      const char16_t u = p[1] == 0x7F ? char16_t{0} : t.dec2[pair_index(c, p[1])];
      put(u ? char32_t(u) : none);
      p += 2;
    } else {
      char32_t u;
      p += engine_decode(p, e, u);
      put(u == kReplacementChar ? none : u);
    }
  }
}

}  // namespace

std::string shown_utf8(std::string_view text, char32_t none) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  shown_each(
      text, [&](char32_t u) { append_utf8(out, u); }, none);
  return out;
}

std::u16string shown_utf16(std::string_view text, char32_t none) {
  std::u16string out;
  out.reserve(text.size());
  shown_each(
      text,
      [&](char32_t u) {
        if (u >= 0x10000) {
          out.push_back(static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10)));
          out.push_back(static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF)));
        } else {
          out.push_back(static_cast<char16_t>(u));
        }
      },
      none);
  return out;
}

}  // namespace filefg
