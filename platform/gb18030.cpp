// Tables of the engine's text and of the GB18030 and Big5 readings, built once: GB18030 from
// the data the program carries (gb18030_data.inc), Big5 from the platform's converter.
//
// The engine's encode table starts from code page 936 (so a GBK book keeps its bytes) and
// gives every character that code page lacks its GB18030 form. Where that form is a pair
// that code page 936 already spends on another character (a few pairs that GB18030 moved
// from private-use characters to real ones), the character takes instead the four-byte
// form that GB18030 gives the private-use character, which code page 936 writes as that
// pair. Every character thus has exactly one form, and the decode tables are its inverse.
#include "platform/gb18030.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/codepage.hpp"
#include "platform/cp936.hpp"

namespace filefg {
namespace {

constexpr unsigned kTrails = 0xFE - 0x40 + 1;
constexpr unsigned kPairs = (0xFE - 0x81 + 1) * kTrails;
constexpr unsigned kFourBmp = 39420;  // 81 30 81 30 .. 84 31 A4 39

constexpr unsigned pair_index(unsigned lead, unsigned trail) {
  return (lead - 0x81) * kTrails + (trail - 0x40);
}
constexpr bool is_lead(unsigned c) {
  return c >= 0x81 && c <= 0xFE;
}
constexpr bool is_trail(unsigned c) {
  return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// The linear number of a four-byte form.
constexpr std::uint32_t four_index(const unsigned char* p) {
  return (p[0] - 0x81u) * 12600u + (p[1] - 0x30u) * 1260u + (p[2] - 0x81u) * 10u + (p[3] - 0x30u);
}
// The four-byte form of a linear number, as one value, first byte highest.
constexpr std::uint32_t four_code(std::uint32_t n) {
  const std::uint32_t b4 = 0x30 + n % 10;
  n /= 10;
  const std::uint32_t b3 = 0x81 + n % 126;
  n /= 126;
  const std::uint32_t b2 = 0x30 + n % 10;
  n /= 10;
  return ((0x81 + n) << 24) | (b2 << 16) | (b3 << 8) | b4;
}
// Characters beyond the BMP lie in GB18030's four-byte forms from 90 30 81 30 on, in order.
constexpr std::uint32_t kSupplementaryBase = (0x90 - 0x81) * 12600;
// The first four-byte form past U+10FFFF; GB18030 gives none of them a meaning.
constexpr std::uint32_t kBeyondUnicode = kSupplementaryBase + 0x100000;

struct FourRun {
  std::uint32_t index;
  char16_t cp;
};
struct PairRun {
  std::uint32_t index;
  char32_t cp;
  std::uint32_t count;
};
#include "platform/gb18030_data.inc"

struct Tables {
  // Engine form of each BMP code point: < 0x100 one byte, < 0x10000 a pair, else four bytes.
  std::array<std::uint32_t, 0x10000> enc{};
  std::array<char16_t, kPairs> dec2{};
  std::array<char16_t, kFourBmp> dec4{};
  std::array<char32_t, kPairs> gb2{};  // a GB18030 file's pairs
  std::array<char16_t, kFourBmp> gb4{};
  std::array<std::uint8_t, kPairs> gb2_same{};
  std::vector<char16_t> beyond;  // characters given the forms from kBeyondUnicode on

  Tables() {
    const std::uint16_t* cp936 = cp936_encode_table();
    for (unsigned cp = 1; cp < 0x10000; ++cp) enc[cp] = cp936[cp];
    for (unsigned l = 0x81; l <= 0xFE; ++l)
      for (unsigned t = 0x40; t <= 0xFE; ++t)
        dec2[pair_index(l, t)] =
            cp936_decode_pair(static_cast<unsigned char>(l), static_cast<unsigned char>(t));

    // A GB18030 file's pairs are code page 936's but for the runs that GB18030 reads
    // otherwise; its four-byte BMP forms come in runs of consecutive code points.
    for (unsigned i = 0; i < kPairs; ++i) gb2[i] = dec2[i];
    for (const PairRun& r : kPairRuns)
      for (unsigned k = 0; k < r.count; ++k) gb2[r.index + k] = r.cp ? r.cp + k : 0;
    for (std::size_t r = 0; r < std::size(kFourRuns); ++r) {
      const std::uint32_t end = r + 1 < std::size(kFourRuns) ? kFourRuns[r + 1].index : kFourBmp;
      for (std::uint32_t i = kFourRuns[r].index; i < end; ++i)
        gb4[i] = kFourRuns[r].cp ? static_cast<char16_t>(kFourRuns[r].cp + (i - kFourRuns[r].index))
                                 : char16_t{0};
    }

    // The GB18030 forms of what code page 936 lacks: four-byte forms, then pairs.
    for (std::uint32_t i = 0; i < kFourBmp; ++i) {
      const char16_t u = gb4[i];
      if (u != 0 && enc[u] == 0) {
        enc[u] = four_code(i);
        dec4[i] = u;
      }
    }
    for (unsigned i = 0; i < kPairs; ++i) {
      const char32_t u = gb2[i];
      if (dec2[i] == 0 && u != 0 && u < 0x10000 && enc[u] == 0) {
        enc[u] = ((0x81 + i / kTrails) << 8) | (0x40 + i % kTrails);
        dec2[i] = u;
      }
    }
    // A character whose GB18030 pair code page 936 spends on a private-use character takes
    // that character's four-byte form.
    for (std::uint32_t i = 0; i < kFourBmp; ++i) {
      const char16_t u = gb4[i];
      if (u == 0 || dec4[i] != 0) continue;
      const std::uint32_t x = enc[u];
      if (x < 0x100 || x >= 0x10000) continue;
      const char32_t v = gb2[pair_index(x >> 8, x & 0xFF)];
      if (v != 0 && v < 0x10000 && enc[v] == 0) {
        enc[v] = four_code(i);
        dec4[i] = v;
      }
    }
    // Whatever is left (a few private-use characters whose GB18030 forms newer editions of
    // it gave to other characters; every BMP character, where the platform lacks GB18030)
    // takes a four-byte form beyond the last character of Unicode, so nothing is lost.
    for (unsigned cp = 1; cp < 0x10000; ++cp) {
      if (enc[cp] != 0 || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
      enc[cp] = four_code(kBeyondUnicode + static_cast<std::uint32_t>(beyond.size()));
      beyond.push_back(static_cast<char16_t>(cp));
    }

    for (unsigned i = 0; i < kPairs; ++i) gb2_same[i] = gb2[i] != 0 && gb2[i] == dec2[i];
  }
};

const Tables& tables() {
  static const std::unique_ptr<Tables> t = std::make_unique<Tables>();
  return *t;
}

struct Big5Table {
  std::array<char16_t, kPairs> pair{};
  Big5Table() {
    PlatformDecoder big5(LegacyCodePage::big5);
    if (!big5.ok()) return;
    char32_t row[PlatformDecoder::kRowTrails];
    for (unsigned l = 0x81; l <= 0xFE; ++l) {
      big5.decode_row(static_cast<unsigned char>(l), row);
      for (unsigned t = 0x40; t <= 0xFE; ++t) {
        const char32_t u = row[t - 0x40];
        pair[pair_index(l, t)] = u < 0x10000 ? static_cast<char16_t>(u) : 0;
      }
    }
  }
};

const Big5Table& big5_table() {
  static const std::unique_ptr<Big5Table> t = std::make_unique<Big5Table>();
  return *t;
}

// The engine form of a code point as it is to be stored.
std::uint32_t form_of(char32_t cp) {
  unsigned char b[4] = {0, 0, 0, 0};
  engine_encode(cp, b);
  std::uint32_t form;
  std::memcpy(&form, b, 4);
  return form;
}

// Writes the UTF-8 of u at w; gives its length.
inline std::size_t put_utf8(unsigned char* w, char32_t u) {
  if (u < 0x80) {
    w[0] = static_cast<unsigned char>(u);
    return 1;
  }
  if (u < 0x800) {
    w[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
    w[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    w[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
    w[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    w[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 3;
  }
  w[0] = static_cast<unsigned char>(0xF0 | (u >> 18));
  w[1] = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
  w[2] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
  w[3] = static_cast<unsigned char>(0x80 | (u & 0x3F));
  return 4;
}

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
        b[3] = static_cast<unsigned char>(put_utf8(b, u));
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

// The code point of a four-byte form of the supplementary planes; 0 when it is none.
inline char32_t supplementary(std::uint32_t n) {
  if (n < kSupplementaryBase) return 0;
  const std::uint32_t cp = 0x10000 + (n - kSupplementaryBase);
  return cp <= 0x10FFFF ? cp : 0;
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
  if (code == 0) code = tables().enc[kBadChar];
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
  const unsigned c = p[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  const Tables& t = tables();
  if (is_lead(c) && e - p >= 2) {
    if (is_trail(p[1])) {
      const char16_t u = t.dec2[pair_index(c, p[1])];
      cp = u ? u : kBadChar;
      return 2;
    }
    if (e - p >= 4 && is_four_byte(p)) {
      const std::uint32_t n = four_index(p);
      char32_t u;
      if (n < kFourBmp)
        u = t.dec4[n];
      else if (n >= kBeyondUnicode)
        u = n - kBeyondUnicode < t.beyond.size() ? t.beyond[n - kBeyondUnicode] : 0;
      else
        u = supplementary(n);
      cp = u ? u : kBadChar;
      return 4;
    }
  }
  const char16_t u = cp936_decode_byte(static_cast<unsigned char>(c));
  cp = u ? u : kBadChar;
  return 1;
}

std::size_t gb18030_decode(const unsigned char* p, const unsigned char* e, char32_t& cp) noexcept {
  const unsigned c = p[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  const Tables& t = tables();
  if (is_lead(c) && e - p >= 2) {
    if (is_trail(p[1])) {
      const char32_t u = t.gb2[pair_index(c, p[1])];
      cp = u ? u : kBadChar;
      return 2;
    }
    if (e - p >= 4 && is_four_byte(p)) {
      const std::uint32_t n = four_index(p);
      const char32_t u = n < kFourBmp ? t.gb4[n] : supplementary(n);
      cp = u ? u : kBadChar;
      return 4;
    }
  }
  cp = kBadChar;
  return 1;
}

bool gb18030_pair_same(unsigned char lead, unsigned char trail) noexcept {
  return is_lead(lead) && is_trail(trail) && tables().gb2_same[pair_index(lead, trail)] != 0;
}

char16_t big5_decode_pair(unsigned char lead, unsigned char trail) noexcept {
  if (!is_lead(lead) || !is_trail(trail)) return 0;
  return big5_table().pair[pair_index(lead, trail)];
}

const std::uint32_t* engine_bmp_forms() noexcept {
  static const std::unique_ptr<std::uint32_t[]> forms = [] {
    auto f = std::make_unique<std::uint32_t[]>(0x10000);
    for (char32_t cp = 0; cp < 0x10000; ++cp) f[cp] = form_of(cp);
    return f;
  }();
  return forms.get();
}

const std::uint32_t* big5_pair_forms() noexcept {
  static const std::unique_ptr<std::uint32_t[]> forms = [] {
    const Big5Table& big5 = big5_table();
    auto f = std::make_unique<std::uint32_t[]>(0x10000);  // zero-filled
    for (unsigned l = 0x81; l <= 0xFE; ++l)
      for (unsigned t = 0x40; t <= 0xFE; ++t)
        if (const char16_t u = big5.pair[pair_index(l, t)]) f[(l << 8) | t] = form_of(u);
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
    w += put_utf8(w, cp);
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

}  // namespace filefg
